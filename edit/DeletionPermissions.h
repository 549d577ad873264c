// Whether clicks in delete mode may remove atoms and take away link multiplicity. Set by
// the host ("atoms_deleting", "links_deleting"); host-driven deletions ignore them.
#pragma once

// Process-wide, true at start.
extern bool atomDeletingAllowed;
extern bool linkDeletingAllowed;
