// Building a planned structure with the ordinary editing operations, in place of the
// molecule, or not at all.
#pragma once
#include <string>

#include "io/StructurePlan.h"

class MoleculeScene;

namespace orvex {

// First builds the plan aside, silently, with the old molecule held back; if any operation
// refuses (problem then names the atom), the trial is thrown away and the old molecule is
// put back exactly as it was: false. Otherwise the old molecule is deleted and the plan
// built again with the usual events, then optimised and fitted: true.
bool replaceWithPlan(MoleculeScene* scene, const StructurePlan& plan, std::string& problem);

// The import's failure as the host hears it: "onWarning" 6, then "onImportError" with the
// problem in words.
void reportImportError(MoleculeScene* scene, const std::string& problem);

}  // namespace orvex
