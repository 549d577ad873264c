/*
 * Puts the reason a file was refused into words and sends them to the host. A failure arrives as a
 * FileProblem, as a Windows error code that writeProblem maps to one, or as a reader's message
 * that malformedWords rewrites; unreadableReason instead works the reason out from the path.
 * reportFileError sends the warning and hands over to sendFileError, which puts the quoted path
 * before the reason.
 */
#include "io/FileError.h"

#include <climits>
#include <filesystem>
#include <system_error>

#include "model/HostNotifications.h"
#include "model/WarningCodes.h"
#include "win32/FileCalls.h"

namespace fs = std::filesystem;

const char* fileProblemWords(FileProblem problem) {
    switch (problem) {
        case FileProblem::NotFound: return "not found";
        case FileProblem::FolderNotFound: return "not found: the folder does not exist";
        case FileProblem::LinkNamesNothing: return "not found: the link names nothing";
        case FileProblem::NoPermission: return "no permission";
        case FileProblem::ReadOnlyFileSystem: return "no permission: the file system is read-only";
        case FileProblem::NotRegularFile: return "not a regular file";
        case FileProblem::NameTooLong: return "the name is too long";
        case FileProblem::NoSpace: return "no space left on the device";
        case FileProblem::SizeLimit: return "too large for the file size limit of this process";
        case FileProblem::Unwritable: return "cannot be written";
        case FileProblem::Unreadable: return "cannot be read";
        case FileProblem::EmptyFile: return "the file is empty";
        case FileProblem::EmptyMolecule: return "the molecule is empty: nothing to save";
        case FileProblem::NotInResourceFolder: return "not in the resource folder";
        case FileProblem::NotAMoleculeFile: return "malformed: not an Orvex molecule file";
        case FileProblem::RefusedMolecule: return "the molecule it describes breaks the valence rules";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn about an enumerator without words.
    return "cannot be read";
}

std::string tooLargeWords(std::size_t limit, const char* unit) {
    return "too large (more than " + std::to_string(limit) + " " + unit + ")";
}

std::string malformedWords(const std::string& readerProblem) {
    static const std::string Prefix = "molfile line ";
    if (readerProblem.rfind(Prefix, 0) == 0) {
        const std::size_t colon = readerProblem.find(": ", Prefix.size());
        if (colon != std::string::npos)
            return "malformed at line " + readerProblem.substr(Prefix.size(), colon - Prefix.size()) +
                   readerProblem.substr(colon);
    }
    return "malformed: " + readerProblem;
}

std::string quotedPath(const std::string& path) {
    std::string quoted = "\"";
    for (const char c : path) {
        // The backslash is escaped too, or a path ending in one would seem to escape the closing
        // quote.
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

std::string unreadableReason(const std::string& path) {
    std::error_code error;
    // Looks at the path itself, so a dangling link still counts as found here. A missing path may
    // come with error set as well, which is why not_found is tested before the general error.
    const fs::file_status own = fs::symlink_status(path, error);
    if (error == std::errc::permission_denied) return fileProblemWords(FileProblem::NoPermission);
    if (own.type() == fs::file_type::not_found) return fileProblemWords(FileProblem::NotFound);
    if (error) return fileProblemWords(FileProblem::Unreadable);
    // This call follows links. The path itself was found above, so not_found now means that the
    // link's target is missing.
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) return fileProblemWords(FileProblem::LinkNamesNothing);
    if (error) return fileProblemWords(FileProblem::Unreadable);
    if (status.type() != fs::file_type::regular) return fileProblemWords(FileProblem::NotRegularFile);
    // The host serves no stream whose size it cannot tell.
    const std::uintmax_t size = fs::file_size(path, error);
    if (!error && size > static_cast<std::uintmax_t>(INT_MAX)) return tooLargeWords(static_cast<std::size_t>(INT_MAX));
    // A regular file the host would not open: this user may not read it.
    return fileProblemWords(FileProblem::NoPermission);
}

FileProblem writeProblem(std::uint32_t systemError) {
    switch (systemError) {
        // A write creates the file it names, so a path that is not found is put down to the
        // folder.
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return FileProblem::FolderNotFound;
        case ERROR_ACCESS_DENIED: return FileProblem::NoPermission;
        case ERROR_WRITE_PROTECT: return FileProblem::ReadOnlyFileSystem;
        case ERROR_DISK_FULL: return FileProblem::NoSpace;
        case ERROR_FILE_TOO_LARGE: return FileProblem::SizeLimit;
        case ERROR_FILENAME_EXCED_RANGE: return FileProblem::NameTooLong;
        default: return FileProblem::Unwritable;
    }
}

void sendFileError(MoleculeScene* scene, const std::string& path, const std::string& reason) {
    const std::string text = quotedPath(path) + " " + reason;
    notifyHost(scene, "onFileError", "s", text.c_str());
}

void reportFileError(MoleculeScene* scene, const std::string& path, const std::string& reason) {
    notifyHost(scene, "onWarning", "i", Warning::MoleculeFile);
    sendFileError(scene, path, reason);
}

void reportFileError(MoleculeScene* scene, const std::string& path, FileProblem problem) {
    // The words convert to std::string, which selects the overload above and not this one again.
    reportFileError(scene, path, fileProblemWords(problem));
}
