/*
 * Stores the flags deleteClick tests; deleteAtomCommand saves and restores the first.
 */
#include "model/DeletionPermissions.h"

bool atomDeletingAllowed = true;
bool linkDeletingAllowed = true;
