// The drawing side of the scene's SceneGraphics: atom spheres, cloud copies, view styles.
#pragma once

class SceneGraphics;

// One for the process; it keeps no state.
SceneGraphics* RenderGraphics();
