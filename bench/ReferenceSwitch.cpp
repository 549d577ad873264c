/*
 * Sends each wrapped optimizeStructure call to the reference or the real pass, reading the flag
 * every time.
 */
#include "bench/ReferenceSwitch.h"

#include "tests/oracle/ReferenceOptimizer.h"

class MoleculeScene;

bool useReferenceOptimizer = false;

// The linker's --wrap option pairs these names, so both must keep the exact mangled signature.
extern "C" void __real__Z17optimizeStructureP13MoleculeSceneb(MoleculeScene* scene, bool forgetFixed);

extern "C" void __wrap__Z17optimizeStructureP13MoleculeSceneb(MoleculeScene* scene, bool forgetFixed) {
    if (useReferenceOptimizer) {
        reference::optimizeStructure(scene, forgetFixed);
    } else {
        __real__Z17optimizeStructureP13MoleculeSceneb(scene, forgetFixed);
    }
}
