// orvex-cloudgen FOLDER: writes the cloud meshes and their configurations into FOLDER.
#include <cstdio>
#include <string>

#include "cloudgen/CloudSet.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argc > 0 ? argv[0] : "orvex-cloudgen");
        return 2;
    }
    std::string error;
    if (!cloudgen::writeCloudSet(argv[1], error)) {
        std::fprintf(stderr, "orvex-cloudgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
