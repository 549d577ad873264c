// Keeps the GL driver's libraries mapped until the process ends. Terminating the last EGL
// display unloads them, and the leak checker at exit would then report the driver's
// global state, no longer reachable from an unmapped module, as leaked by nobody.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "gl/HeadlessContext.h"

namespace {

class DriverPin : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        auto ctx = vireo::HeadlessContext::create(4, 4, 0, &error);
        if (!ctx) return;  // the tests themselves report it
        std::ifstream maps("/proc/self/maps");
        std::set<std::string> paths;
        for (std::string line; std::getline(maps, line);) {
            const auto slash = line.find('/');
            if (slash == std::string::npos) continue;
            const std::string path = line.substr(slash);
            if (path.find("/dri/") != std::string::npos || path.find("libEGL_mesa") != std::string::npos ||
                path.find("libgallium") != std::string::npos || path.find("libLLVM") != std::string::npos)
                paths.insert(path);
        }
        for (const std::string& p : paths) dlopen(p.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
};

[[maybe_unused]] ::testing::Environment* const pin = ::testing::AddGlobalTestEnvironment(new DriverPin);

}  // namespace
