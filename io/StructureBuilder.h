// Building a planned structure with the ordinary editing operations, in place of the
// molecule, or not at all.
#pragma once
#include <string>

#include "io/StructurePlan.h"

class MoleculeScene;

// Builds the plan aside (ScratchScene); if any operation refuses (problem then names the
// atom), the build is dropped with its events and the molecule stays exactly as it was:
// false. Otherwise the old molecule is deleted with its events, the built one takes its
// place with the events of its build, and it is optimised, its double links turned to the
// planned sides, relieved and fitted: true.
bool replaceWithPlan(MoleculeScene* scene, const StructurePlan& plan, std::string& problem);

// The import's failure as the host hears it: "onWarning" 6, then "onImportError" with the
// problem in words.
void reportImportError(MoleculeScene* scene, const std::string& problem);
