// Why a file was refused, in the words the host is sent: "onWarning" 6, then
// "onFileError" with the path in double quotes and the reason.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class MoleculeScene;

enum class FileProblem {
    NotFound,
    FolderNotFound,
    LinkNamesNothing,
    NoPermission,
    ReadOnlyFileSystem,
    NotRegularFile,
    NameTooLong,
    NoSpace,
    SizeLimit,     // the process may write no file that large
    Unwritable,    // any other failure of a write
    Unreadable,    // any other failure of a read
    EmptyFile,
    EmptyMolecule,
    NotInResourceFolder,
    NotAMoleculeFile,
    RefusedMolecule,  // the file is whole, but the editing rules refuse what it describes
};

// The reason in words, e.g. "not found", "no space left on the device".
const char* fileProblemWords(FileProblem problem);

// "too large (more than N bytes)".
std::string tooLargeWords(std::size_t limit, const char* unit = "bytes");

// "malformed at line N: what" from a reader's "molfile line N: what"; any other reader
// problem becomes "malformed: what".
std::string malformedWords(const std::string& readerProblem);

// The path in double quotes, with a '"' or '\' inside written as \" and \\.
std::string quotedPath(const std::string& path);

// Why a path the host's resource library would not open cannot be read, in words, found
// out without opening it (a FIFO must never be opened here).
std::string unreadableReason(const std::string& path);

// A Windows error code of the file calls, as a problem of a write.
FileProblem writeProblem(std::uint32_t systemError);

// "onWarning" 6, then "onFileError" with the quoted path and the reason.
void reportFileError(MoleculeScene* scene, const std::string& path, const std::string& reason);
void reportFileError(MoleculeScene* scene, const std::string& path, FileProblem problem);

// Only "onFileError": for the commands whose warning (and "onImportError") went out already.
void sendFileError(MoleculeScene* scene, const std::string& path, const std::string& reason);
