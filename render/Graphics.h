// The drawing side of the scene's AtomGraphics: the atom sphere and the cloud copies.
#pragma once

class AtomGraphics;

// One for the process; it keeps no state.
AtomGraphics* AtomMeshes();
