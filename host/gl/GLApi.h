// OpenGL with every entry point declared: the dispatch library exports them all, so no
// loader is needed. The page's build has OpenGL ES 3 (WebGL 2) instead.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#endif
