/*
 * Holds the two switches deleteClick checks; deleteAtomCommand turns the atom one on, then
 * restores it.
 */
#include "edit/DeletionPermissions.h"

bool atomDeletingAllowed = true;
bool linkDeletingAllowed = true;
