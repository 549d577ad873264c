/*
 * Passes askPath the molfile filter with its length, since the text contains zero bytes.
 */
#include "io/MolfileDialog.h"

#include "io/FileDialogs.h"

namespace {

constexpr char Filter[] = "MDL Molfile(*.mol)\0*.mol\0";

}  // namespace

bool askMolfilePath(std::string& path) {
    return askPath(true, {Filter, sizeof Filter - 1, "Export molecule", "mol"}, path);
}
