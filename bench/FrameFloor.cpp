/*
 * Turns captured Direct3D draws into OpenGL calls. The constructor copies the draw list and
 * uploads block i into buffer i, so the block numbers in a CapturedDraw pick the buffers directly.
 * The helpers translate formats, primitive types and render states, and draw walks the list in its
 * captured order, comparing each entry with the one before to leave out state and matrix calls
 * that would change nothing. Saving and restoring the caller's GL state encloses that walk.
 */
#include "FrameFloor.h"

#include <algorithm>
#include <cstring>

// Must come before the GL headers, or glext.h leaves out the prototypes of functions such as
// glGenBuffers and glDrawElementsBaseVertex.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace {

// Direct3D numbers its factors from 1, hence the - 1: factor 5 gives factors[4], GL_SRC_ALPHA.
// Anything outside 1..6 takes the fallback, and the two fallbacks in applyStates, one and zero,
// amount to plain overwriting.
GLenum blend(DWORD factor, GLenum fallback) {
    static const GLenum factors[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_ALPHA};
    return factor >= 1 && factor <= 6 ? factors[factor - 1] : fallback;
}

// Direct3D's comparisons 1..8 are OpenGL's GL_NEVER..GL_ALWAYS in the same order.
GLenum compare(DWORD cmp) { return cmp >= 1 && cmp <= 8 ? GL_NEVER + (cmp - 1) : GL_LEQUAL; }

void material(GLenum pname, const D3DCOLORVALUE& c) {
    const GLfloat v[4] = {c.r, c.g, c.b, c.a};
    glMaterialfv(GL_FRONT_AND_BACK, pname, v);
}

// Byte offsets within a vertex, with -1 for a field the format lacks.
struct Layout {
    bool pretransformed;
    int normal = -1, diffuse = -1, specular = -1;
};

// The order of the tests is the order of the fields in memory and must match vertexSize in the
// capture. Position, normal and diffuse give normal 12 and diffuse 24; a pretransformed vertex
// with both colours gives diffuse 16 and specular 20.
Layout layoutOf(DWORD fvf) {
    Layout l{(fvf & D3DFVF_XYZRHW) == D3DFVF_XYZRHW};
    int size = l.pretransformed ? 16 : 12;
    if (fvf & D3DFVF_NORMAL) { l.normal = size; size += 12; }
    if (fvf & D3DFVF_DIFFUSE) { l.diffuse = size; size += 4; }
    if (fvf & D3DFVF_SPECULAR) l.specular = size;
    return l;
}

GLenum mode(D3DPRIMITIVETYPE type, UINT n, GLsizei* count) {
    switch (type) {
        case D3DPT_POINTLIST: *count = GLsizei(n); return GL_POINTS;
        case D3DPT_LINELIST: *count = GLsizei(2 * n); return GL_LINES;
        case D3DPT_LINESTRIP: *count = GLsizei(n + 1); return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST: *count = GLsizei(3 * n); return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP: *count = GLsizei(n + 2); return GL_TRIANGLE_STRIP;
        case D3DPT_TRIANGLEFAN: *count = GLsizei(n + 2); return GL_TRIANGLE_FAN;
    }
    *count = 0;
    // With a count of 0 an unknown type draws nothing, whatever mode is returned.
    return GL_POINTS;
}

// Exactly the states applyStates reads. One that is read there but absent here would keep its old
// value when it alone changes between two draws. Lighting and specular are left out because draw
// handles them itself.
constexpr D3DRENDERSTATETYPE kStates[] = {D3DRS_ZENABLE,         D3DRS_ZFUNC,         D3DRS_ZWRITEENABLE,
                                          D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,      D3DRS_DESTBLEND,
                                          D3DRS_CULLMODE,        D3DRS_NORMALIZENORMALS, D3DRS_EDGEANTIALIAS,
                                          D3DRS_AMBIENT};

bool sameStates(const CapturedDraw& a, const CapturedDraw& b) {
    for (D3DRENDERSTATETYPE s : kStates)
        if (a.states[s] != b.states[s]) return false;
    return true;
}

void applyStates(const CapturedDraw& d) {
    const DWORD z = d.states[D3DRS_ZENABLE];
    if (z == TRUE || z == 2) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
    glDepthFunc(compare(d.states[D3DRS_ZFUNC]));
    glDepthMask(d.states[D3DRS_ZWRITEENABLE] != FALSE ? GL_TRUE : GL_FALSE);
    if (d.states[D3DRS_ALPHABLENDENABLE] != FALSE) glEnable(GL_BLEND); else glDisable(GL_BLEND);
    glBlendFunc(blend(d.states[D3DRS_SRCBLEND], GL_ONE), blend(d.states[D3DRS_DESTBLEND], GL_ZERO));
    // Under the GL_CCW front face that draw sets, clockwise triangles are back faces, so culling
    // them means GL_BACK.
    switch (d.states[D3DRS_CULLMODE]) {
        case D3DCULL_CW: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
        case D3DCULL_CCW: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
        default: glDisable(GL_CULL_FACE); break;
    }
    if (d.states[D3DRS_NORMALIZENORMALS] != FALSE) glEnable(GL_NORMALIZE); else glDisable(GL_NORMALIZE);
    if (d.states[D3DRS_EDGEANTIALIAS] != FALSE) glEnable(GL_LINE_SMOOTH); else glDisable(GL_LINE_SMOOTH);
    // The colour is packed as ARGB: 0x00404040 gives 64 / 255, about 0.25, for red, green and
    // blue, and 0 for alpha.
    const DWORD a = d.states[D3DRS_AMBIENT];
    const GLfloat ambient[4] = {((a >> 16) & 0xFF) / 255.0f, ((a >> 8) & 0xFF) / 255.0f, (a & 0xFF) / 255.0f,
                                ((a >> 24) & 0xFF) / 255.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

}  // namespace

// Nothing refers to the capture afterwards, so it may be armed again or destroyed while this
// object lives.
FrameFloor::FrameFloor(const FrameCapture& capture, D3DVECTOR lightDirection)
    : draws_(capture.draws()), light_(lightDirection) {
    buffers_.resize(capture.blocks().size());
    if (buffers_.empty()) return;
    glGenBuffers(GLsizei(buffers_.size()), buffers_.data());
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        const auto& bytes = capture.blocks()[i].bytes;
        // Index blocks are uploaded through this target too; a buffer object is not tied to it and
        // can later be bound for indices.
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[i]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes.size()), bytes.data(), GL_STATIC_DRAW);
    }
    // While a buffer is bound here, OpenGL takes vertex pointers as offsets into it, which would
    // break code that draws from its own memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

FrameFloor::~FrameFloor() {
    if (!buffers_.empty()) glDeleteBuffers(GLsizei(buffers_.size()), buffers_.data());
}

void FrameFloor::draw(int width, int height, std::uint32_t background, int drawsPerFlush) {
    // The attribute stacks save the matrix mode but not the matrices, so the projection and
    // modelview matrices are pushed separately.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    glViewport(0, 0, width, height);
    // glClear obeys the scissor and the write masks, so these are reset before it; a depth mask
    // left off would keep the old depths.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(((background >> 16) & 0xFF) / 255.0f, ((background >> 8) & 0xFF) / 255.0f,
                 (background & 0xFF) / 255.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // What holds for every draw, as the device sets it.
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    const GLfloat black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glFrontFace(GL_CCW);
    // Chosen before GL_COLOR_MATERIAL is ever enabled in the loop, as OpenGL's default would let
    // vertex colours replace the ambient material as well.
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnableClientState(GL_VERTEX_ARRAY);

    const float w = float(width), h = float(height);
    // Column by column, takes pixel positions to clip space with y turned over and depth 0..1
    // stretched to -1..1. The 1 / w and 1 / h put whole numbers on pixel centres: x = 0 becomes 1
    // / w - 1, which is half a pixel inside the left edge.
    const GLfloat pixels[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 2, 0, 1.0f / w - 1.0f, 1.0f - 1.0f / h,
                                -1, 1};
    // Applied after a Direct3D projection: depth 0..w becomes -w..w, and the picture moves half a
    // pixel right and down, the same shift as in the matrix above.
    const GLfloat remap[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 1.0f / w, -1.0f / h, -1, 1};
    const CapturedDraw* last = nullptr;
    // lastPixels tells which kind of matrices is loaded, so the first transformed draw after a
    // pretransformed one reloads them even if its own are equal.
    bool lastPixels = false, materialValid = false;
    int sinceFlush = 0;
    for (const CapturedDraw& d : draws_) {
        const Layout layout = layoutOf(d.fvf);
        const bool lit = d.states[D3DRS_LIGHTING] != FALSE && !layout.pretransformed;
        if (last == nullptr || !sameStates(*last, d)) applyStates(d);
        if (lit) glEnable(GL_LIGHTING); else glDisable(GL_LIGHTING);
        const bool colourSum = layout.specular >= 0 && d.states[D3DRS_SPECULARENABLE] != FALSE;
        if (colourSum) glEnable(GL_COLOR_SUM); else glDisable(GL_COLOR_SUM);

        if (layout.pretransformed) {
            if (last == nullptr || !lastPixels) {
                glMatrixMode(GL_PROJECTION);
                glLoadMatrixf(pixels);
                glMatrixMode(GL_MODELVIEW);
                glLoadIdentity();
            }
        } else if (last == nullptr || lastPixels || std::memcmp(&last->world, &d.world, sizeof d.world) != 0 ||
                   std::memcmp(&last->view, &d.view, sizeof d.view) != 0 ||
                   std::memcmp(&last->projection, &d.projection, sizeof d.projection) != 0) {
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(remap);
            // Direct3D's row-vector matrices, stored by rows, have the same memory layout as
            // OpenGL's column-vector ones stored by columns, so no transpose is needed.
            glMultMatrixf(&d.projection._11);
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(&d.view._11);
            // OpenGL multiplies a light position by the modelview matrix of that moment, so it is
            // set between view and world; after the world matrix the light would turn with each
            // mesh. The negation gives the direction towards the light, and w = 0 makes it
            // directional.
            const GLfloat towardLight[4] = {-light_.x, -light_.y, -light_.z, 0.0f};
            glLightfv(GL_LIGHT0, GL_POSITION, towardLight);
            glMultMatrixf(&d.world._11);
        }
        // materialValid is still false at the first lit draw, so last is not read while it is
        // null.
        if (lit && (!materialValid || std::memcmp(&last->material, &d.material, sizeof d.material) != 0 ||
                    last->states[D3DRS_SPECULARENABLE] != d.states[D3DRS_SPECULARENABLE])) {
            material(GL_DIFFUSE, d.material.Diffuse);
            material(GL_AMBIENT, d.material.Ambient);
            material(GL_SPECULAR, d.states[D3DRS_SPECULARENABLE] != FALSE ? d.material.Specular
                                                                          : D3DCOLORVALUE{0, 0, 0, 0});
            material(GL_EMISSION, d.material.Emissive);
            // OpenGL rejects a shininess outside 0..128 and would keep the earlier one; a power of
            // 200 is drawn as 128.
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(d.material.Power, 0.0f, 128.0f));
            materialValid = true;
        }
        // Needs a diffuse field in the vertices, since otherwise the plain white set below would
        // replace the material's diffuse colour.
        const bool colourMaterial = lit && layout.diffuse >= 0;
        if (colourMaterial) glEnable(GL_COLOR_MATERIAL);

        // Must precede the pointer calls, which take the buffer bound at that moment and read
        // their last argument as an offset into it.
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[d.vertexBlock]);
        const auto at = [](int offset) { return reinterpret_cast<const void*>(std::uintptr_t(offset)); };
        const GLsizei stride = GLsizei(d.stride);
        glVertexPointer(3, GL_FLOAT, stride, at(0));
        if (lit && layout.normal >= 0) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, stride, at(layout.normal));
        } else {
            glDisableClientState(GL_NORMAL_ARRAY);
            glNormal3f(0, 0, 0);
        }
        if (layout.diffuse >= 0) {
            glEnableClientState(GL_COLOR_ARRAY);
            // A packed ARGB colour lies in little-endian memory as blue, green, red, alpha, which
            // is the order GL_BGRA reads.
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(layout.diffuse));
        } else {
            glDisableClientState(GL_COLOR_ARRAY);
            // Set again for each draw without colours, because drawing from a colour array leaves
            // the current colour undefined.
            glColor4f(1, 1, 1, 1);
        }
        if (layout.specular >= 0) {
            glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
            glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(layout.specular));
        } else {
            glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
            glSecondaryColor3f(0, 0, 0);
        }

        GLsizei count = 0;
        const GLenum m = mode(d.type, d.primitiveCount, &count);
        if (d.indexBlock < 0) {
            glDrawArrays(m, 0, count);
        } else {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[d.indexBlock]);
            // The negative base undoes the offset of the kept block: index 103 with minIndex 100
            // reads vertex 3.
            glDrawElementsBaseVertex(m, count, GL_UNSIGNED_SHORT, nullptr, -GLint(d.minIndex));
        }
        if (colourMaterial) {
            glDisable(GL_COLOR_MATERIAL);
            materialValid = false;  // the vertex colours overwrote the diffuse material
        }
        if (drawsPerFlush > 0 && ++sinceFlush >= drawsPerFlush) {
            glFlush();
            sinceFlush = 0;
        }
        last = &d;
        lastPixels = layout.pretransformed;
    }

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The matrices are popped before glPopAttrib, which then brings back the caller's matrix mode.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}
