#include "gl/DriverPin.h"

#include <dlfcn.h>

#include <fstream>
#include <mutex>
#include <set>
#include <string>

namespace vireo {

void pinGraphicsDriver() {
    static std::once_flag once;
    std::call_once(once, [] {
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
        // RTLD_NOLOAD takes a reference to what is mapped already; NODELETE keeps it there.
        // The handles are never closed.
        for (const std::string& p : paths) dlopen(p.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    });
}

}  // namespace vireo
