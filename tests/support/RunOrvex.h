// Running orvex-run from a test: a shell command line of quoted words, with standard output
// and standard error caught in files of the test's scratch folder and read back.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace runorvex {

namespace fs = std::filesystem;

// One word for the shell, whatever it holds.
inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Output {
    int status = -1;  // the exit status; -1 when the command did not exit
    std::string out, err;
    std::vector<std::string> lines;  // standard output, line by line
};

// Runs the command with nothing on standard input; its output goes through the files "out"
// and "err" of folder.
inline Output runShell(const std::string& command, const fs::path& folder) {
    const std::string line = command + " >" + quote((folder / "out").string()) + " 2>" +
                             quote((folder / "err").string()) + " </dev/null";
    Output r;
    const int raw = std::system(line.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(folder / "out");
    r.err = slurp(folder / "err");
    r.lines = splitLines(r.out);
    return r;
}

// A test with a scratch folder of its own under /tmp, removed afterwards.
class ScratchTest : public ::testing::Test {
protected:
    explicit ScratchTest(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        std::string pattern = "/tmp/" + prefix_ + "-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code error;
        if (!dir.empty()) fs::remove_all(dir, error);
    }

    fs::path dir;

private:
    std::string prefix_;
};

}  // namespace runorvex
