/*
 * Reads a small key = value text, takes the mesh name from it and loads that mesh. load checks and
 * reads the file, then hands the text and the file's folder to parse, which can also be called
 * alone. Both drop the previous path and mesh before working, and on failure they return false
 * with the reason kept as text, to which load adds the configuration's path.
 */
#include "engine/CloudConfigFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vireo {

namespace {

std::string_view trim(std::string_view s) {
    // Carriage return counts as blank so that lines ending in CR LF parse like those ending in LF.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

bool CloudConfigFile::parse(std::string_view text, const std::string& folder) {
    meshPath_.clear();
    mesh_ = XMeshFile();
    error_.clear();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // editors on Windows add it

    std::string_view mesh;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string_view line = trim(text.substr(0, eol));
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        ++lineNumber;
        if (line.empty() || line[0] == '#' || line.substr(0, 2) == "//") continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            error_ = "line " + std::to_string(lineNumber) + ": expected key = value";
            return false;
        }
        if (trim(line.substr(0, eq)) != "mesh") continue;
        // A non-empty name doubles as the sign that the key was seen, which holds because an empty
        // value is refused below.
        if (!mesh.empty()) {
            error_ = "line " + std::to_string(lineNumber) + ": mesh named twice";
            return false;
        }
        mesh = trim(line.substr(eq + 1));
        if (mesh.empty()) {
            error_ = "line " + std::to_string(lineNumber) + ": empty mesh name";
            return false;
        }
    }
    if (mesh.empty()) {
        error_ = "no mesh named";
        return false;
    }
    const std::filesystem::path name{std::string(mesh)};
    // A configuration travels with its folder, so it only names files relative to it.
    if (name.is_absolute()) {
        error_ = "mesh path must be relative to the configuration: " + std::string(mesh);
        return false;
    }
    // Set before the mesh is loaded, so it names the file even when that load fails. Folder
    // "clouds" and name "./cloud.x" give "clouds/cloud.x".
    meshPath_ = (std::filesystem::path(folder) / name).lexically_normal().string();
    if (!mesh_.load(meshPath_)) {
        error_ = mesh_.error();
        return false;
    }
    return true;
}

bool CloudConfigFile::load(const std::string& path) {
    meshPath_.clear();
    mesh_ = XMeshFile();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error_ = path + ": no such file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // The size means nothing when the query failed, so the error counts as well; exactly 65536
    // bytes still pass.
    if (ec || size > MaxFileBytes) {
        error_ = path + (ec ? ": " + ec.message() : ": file too large for a configuration");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened yields no text, so its non-zero size gives it away here, as
    // it does a short read.
    if (in.bad() || text.size() != size) {
        error_ = path + ": cannot read the file";
        return false;
    }
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!parse(text, folder)) {
        error_ = path + ": " + error_;
        return false;
    }
    return true;
}

}  // namespace vireo
