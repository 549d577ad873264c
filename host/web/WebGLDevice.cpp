/*
 * Carries out Direct3D 8 draws from user memory with WebGL 2. The setters mostly just record into
 * states_; a draw call checks its arguments, then draw brings GL up to date with render states,
 * uniforms, vertices and indices in turn and issues the GL call. What GL was last given is
 * remembered, so unchanged values are not sent again. That memory holds only while nobody else
 * changes the context, so beginFrame must come before a frame's first draw: it drops what others
 * may have altered and sets the size the pixel mapping uses.
 */
#include "web/WebGLDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>


namespace vireo {
namespace {

// Fixed-function lighting as Mesa computes it for the OpenGL device: one infinite white
// light with a local viewer, separate specular colour, colours clamped after lighting; the
// colour sum after the texture stage (which gives either the colour or white).
const char* const kVertexShader = R"(#version 300 es
in vec4 position;
in vec3 normal;
in vec4 diffuseBgra;
in vec4 specularBgra;
uniform bool pretransformed;
uniform mat4 pixels;
uniform mat4 clip;
uniform mat4 modelView;
uniform mat3 normalMatrix;
uniform bool lit;
uniform bool normalizeNormals;
uniform vec3 towardLight;
uniform vec4 sceneAmbient;
uniform vec4 materialDiffuse;
uniform vec4 materialAmbient;
uniform vec4 materialSpecular;
uniform vec4 materialEmissive;
uniform float shininess;
uniform bool colourMaterial;
uniform bool colourSum;
out vec4 primary;
out vec3 secondary;
void main() {
    vec4 diffuse = diffuseBgra.bgra;
    gl_PointSize = 1.0;
    if (pretransformed) {
        gl_Position = pixels * vec4(position.xyz, 1.0);
    } else {
        gl_Position = clip * (modelView * vec4(position.xyz, 1.0));
    }
    if (!lit) {
        primary = diffuse;
        secondary = colourSum ? specularBgra.bgr : vec3(0.0);
        return;
    }
    vec4 eye = modelView * vec4(position.xyz, 1.0);
    vec3 n = normalMatrix * normal;
    if (normalizeNormals && dot(n, n) > 0.0) n = normalize(n);
    vec4 md = colourMaterial ? diffuse : materialDiffuse;
    float nl = dot(n, towardLight);
    vec3 colour = materialEmissive.rgb + materialAmbient.rgb * sceneAmbient.rgb + md.rgb * max(nl, 0.0);
    vec3 toEye = -eye.xyz / eye.w;
    vec3 h = normalize(towardLight + (dot(toEye, toEye) > 0.0 ? normalize(toEye) : vec3(0.0)));
    float nh = max(dot(n, h), 0.0);
    float f = nl > 0.0 ? (shininess == 0.0 ? 1.0 : pow(nh, shininess)) : 0.0;
    primary = vec4(clamp(colour, 0.0, 1.0), md.a);
    secondary = clamp(materialSpecular.rgb * f, 0.0, 1.0);
}
)";

const char* const kFragmentShader = R"(#version 300 es
precision highp float;
in vec4 primary;
in vec3 secondary;
uniform bvec2 white;
out vec4 colour;
void main() {
    vec4 c = clamp(primary, 0.0, 1.0);
    if (white.x) c.rgb = vec3(1.0);
    if (white.y) c.a = 1.0;
    colour = vec4(clamp(c.rgb + secondary, 0.0, 1.0), c.a);
}
)";

// Returned by value; callers pass its data() on within the same statement, while the temporary
// still lives.
std::array<float, 4> rgba(const D3DCOLORVALUE& c) { return {c.r, c.g, c.b, c.a}; }

// These numbers are bound to the shader's names in link, and also index attributeEnabled_ and
// attributeConstant_.
enum Attribute : GLuint { kPosition = 0, kNormal = 1, kDiffuse = 2, kSpecular = 3 };

// Gives 0 on failure, after printing the compiler's log, cut to fit the buffer; link takes 0 as a
// failure of the whole program.
GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "WebGL shader: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint link() {
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (vs == 0 || fs == 0) return 0;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Locations are fixed before linking, as they have no effect on a program already linked.
    glBindAttribLocation(program, kPosition, "position");
    glBindAttribLocation(program, kNormal, "normal");
    glBindAttribLocation(program, kDiffuse, "diffuseBgra");
    glBindAttribLocation(program, kSpecular, "specularBgra");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Column-major product, as GL multiplies its matrices.
void multiplyColumns(const float* a, const float* b, float* out) {
    // Element (r, c) is row r of a times column c of b, so the product applies b first. The output
    // must not be one of the inputs, which are still read while it is written.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = s;
        }
}

// The inverse transpose of the upper 3 × 3 (column-major), which takes normals to eye space.
void normalMatrixOf(const float* m, float* out) {
    const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    const float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    const float det = a * A + b * B + c * C;
    // A matrix that cannot be inverted gives all zeros instead of a division by zero. For a scale
    // by 2 the diagonal cofactors are 4 and the determinant 8, so normals are scaled by 0.5.
    const float k = det != 0.0f ? 1.0f / det : 0.0f;
    // Inverse = cofactors transposed / det; its transpose is the cofactor matrix / det.
    const float rows[3][3] = {{A * k, B * k, C * k}, {D * k, E * k, F * k}, {G * k, H * k, I * k}};
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) out[col * 3 + row] = rows[row][col];
}


}  // namespace

WebGLDevice::WebGLDevice() {
    program_ = link();
    // With no program, no buffers are made, and draw answers D3DERR_INVALIDCALL.
    if (program_ == 0) return;
    // The order must follow the Uniform enumeration, whose values index locations_ and sent_. A
    // name the linked program does not use gets location -1, which the glUniform calls ignore.
    const char* const names[uUniforms] = {"pretransformed", "pixels", "clip", "modelView", "normalMatrix", "lit",
                                          "normalizeNormals", "towardLight", "sceneAmbient", "materialDiffuse",
                                          "materialAmbient", "materialSpecular", "materialEmissive", "shininess",
                                          "colourMaterial", "colourSum", "white"};
    for (int i = 0; i < uUniforms; ++i) locations_[i] = glGetUniformLocation(program_, names[i]);
    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &streamVertices_);
    glGenBuffers(1, &streamIndices_);
}

// Needs the context still current, since the GL objects are deleted through it.
WebGLDevice::~WebGLDevice() {
    cache_.clear();
    if (streamVertices_ != 0) glDeleteBuffers(1, &streamVertices_);
    if (streamIndices_ != 0) glDeleteBuffers(1, &streamIndices_);
    if (vertexArray_ != 0) glDeleteVertexArrays(1, &vertexArray_);
    if (program_ != 0) glDeleteProgram(program_);
}

// Nothing reaches GL here: an accepted value only marks the state for applyState at the next draw,
// and a refused one leaves the mark alone.
HRESULT WebGLDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    const HRESULT result = states_.setRenderState(state, value);
    if (result == D3D_OK) stateDirty_ = true;
    return result;
}

HRESULT WebGLDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) { return states_.getRenderState(state, value); }

// No mark is needed, as applyUniforms works out the stage results again at each draw.
HRESULT WebGLDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    return states_.setStageState(stage, type, value);
}

// Only the stage number is passed on; the texture goes unused, and the shader has no sampler.
HRESULT WebGLDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8*) { return states_.setTexture(stage); }

// Transforms and materials go to the shader at each draw.
HRESULT WebGLDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    return states_.setTransform(state, matrix);
}

HRESULT WebGLDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    return states_.getTransform(state, matrix);
}

HRESULT WebGLDevice::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    return states_.multiplyTransform(state, matrix);
}

HRESULT WebGLDevice::SetMaterial(const D3DMATERIAL8* material) { return states_.setMaterial(material); }

// Takes a vertex format code; the draws derive the offsets of normal and colours from it through
// layoutOf.
HRESULT WebGLDevice::SetVertexShader(DWORD fvf) { return states_.setVertexFormat(fvf); }

// Counts from 1, because 0 stands for memory without a stamp. The counter is shared by all
// devices, so two of them do not hand out the same number.
std::uint64_t WebGLDevice::NewMemoryStamp() {
    static std::uint64_t next = 1;
    return next++;
}

// The stamps serve the next draw call only. It takes them before checking its arguments, so even a
// refused draw does not leave them for other memory.
void WebGLDevice::SetMemoryStamps(std::uint64_t vertices, std::uint64_t indices) {
    vertexStamp_ = vertices;
    indexStamp_ = indices;
}

void WebGLDevice::beginFrame(int width, int height) {
    // At least 1, as the pixel mappings divide by both sizes.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    // Others may have used the context between frames.
    stateDirty_ = true;
    bound_ = false;
    // -1 matches neither on nor off, so setAttribute sends the first setting of the frame whatever
    // it is. The uniforms in sent_ are kept: they belong to program_, and other programs do not
    // alter them.
    attributeEnabled_.fill(-1);
    for (Sent& a : attributeConstant_) a.valid = false;
}

// True means the caller must send the values, which are already recorded as sent. A NaN equals
// nothing, so it is sent again each time.
bool WebGLDevice::changed(Uniform u, const float* values, int count) {
    Sent& s = sent_[u];
    if (s.valid && std::equal(values, values + count, s.values.begin())) return false;
    std::copy(values, values + count, s.values.begin());
    s.valid = true;
    return true;
}

void WebGLDevice::sendInt(Uniform u, int a) {
    // Integers are compared as floats, which is exact for the 0 and 1 flags sent this way.
    const float v[1] = {static_cast<float>(a)};
    if (changed(u, v, 1)) glUniform1i(locations_[u], a);
}

void WebGLDevice::sendInt2(Uniform u, int a, int b) {
    const float v[2] = {static_cast<float>(a), static_cast<float>(b)};
    if (changed(u, v, 2)) glUniform2i(locations_[u], a, b);
}

// Counts of 1, 3 and 4 are meant; the default case reads four values.
void WebGLDevice::sendFloats(Uniform u, const float* values, int count) {
    if (!changed(u, values, count)) return;
    switch (count) {
        case 1: glUniform1f(locations_[u], values[0]); break;
        case 3: glUniform3fv(locations_[u], 1, values); break;
        default: glUniform4fv(locations_[u], 1, values); break;
    }
}

// The size is 3 or 4, so 9 or 16 values are compared. They are already in column order, hence no
// transposing.
void WebGLDevice::sendMatrix(Uniform u, const float* values, int size) {
    if (!changed(u, values, size * size)) return;
    if (size == 3) glUniformMatrix3fv(locations_[u], 1, GL_FALSE, values);
    else glUniformMatrix4fv(locations_[u], 1, GL_FALSE, values);
}

// Feeds an attribute either from the vertex buffer or from one constant for all vertices. The
// constant is read only when the array is off, so null will do when it is on.
void WebGLDevice::setAttribute(GLuint index, bool enabled, const float* constant) {
    if (attributeEnabled_[index] != (enabled ? 1 : 0)) {
        if (enabled) glEnableVertexAttribArray(index); else glDisableVertexAttribArray(index);
        attributeEnabled_[index] = enabled ? 1 : 0;
    }
    if (enabled) return;
    Sent& c = attributeConstant_[index];
    if (c.valid && std::equal(constant, constant + 4, c.values.begin())) return;
    std::copy(constant, constant + 4, c.values.begin());
    c.valid = true;
    glVertexAttrib4fv(index, constant);
}

HRESULT WebGLDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
    // Taken and cleared before any return; the index stamp is dropped too, as this draw has no
    // indices.
    const std::uint64_t stamp = std::exchange(vertexStamp_, 0);
    indexStamp_ = 0;
    const VertexLayout layout = layoutOf(states_.fvf);
    GLenum mode = GL_POINTS;
    GLsizei count = 0;
    if (!userDrawFits(layout, type, primitiveCount, vertices, stride, &mode, &count)) return D3DERR_INVALIDCALL;
    if (primitiveCount == 0) return D3D_OK;
    // The last vertex counts only for its own layout, not a full stride, so nothing is read past
    // the caller's data: 3 vertices of 24 bytes at stride 32 take 2 * 32 + 24 = 88.
    const std::size_t bytes = std::size_t(count - 1) * stride + layout.size;
    return draw(mode, count, vertices, bytes, stride, nullptr, stamp, 0);
}

HRESULT WebGLDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                            UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                            const void* vertices, UINT stride) {
    std::uint64_t vertexStamp = std::exchange(vertexStamp_, 0);
    std::uint64_t indexStamp = std::exchange(indexStamp_, 0);
    const VertexLayout layout = layoutOf(states_.fvf);
    GLenum mode = GL_POINTS;
    GLsizei count = 0;
    // Only 16-bit indices are taken, since draw passes GL_UNSIGNED_SHORT.
    if (indices == nullptr || indexFormat != D3DFMT_INDEX16 ||
        !userDrawFits(layout, type, primitiveCount, vertices, stride, &mode, &count))
        return D3DERR_INVALIDCALL;
    if (primitiveCount == 0) return D3D_OK;
    // Only vertices minIndex .. minIndex + vertexCount - 1 are handed over.
    const auto* words = static_cast<const WORD*>(indices);
    // With minIndex 10 and vertexCount 5, indices 10 to 14 pass. The first test keeps the
    // subtraction from wrapping below zero. A vertexCount of 0 fails on the first index, so
    // vertexCount - 1 below cannot wrap either.
    for (GLsizei i = 0; i < count; ++i)
        if (words[i] < minIndex || words[i] - minIndex >= vertexCount) return D3DERR_INVALIDCALL;
    // WebGL has no base vertex: indices past the first vertex are made to count from it.
    if (minIndex != 0) {
        // With minIndex 100, the indices 100, 101, 102 become 0, 1, 2, matching the vertex pointer
        // moved forward below. The caller's indices are left as they were.
        rebased_.assign(words, words + count);
        for (WORD& w : rebased_) w = static_cast<WORD>(w - minIndex);
        words = rebased_.data();
        // The stamp stood for the caller's indices, not for this scratch copy, which the next
        // rebased draw overwrites.
        indexStamp = 0;
    }
    const auto* first = static_cast<const unsigned char*>(vertices) + std::size_t(minIndex) * stride;
    const std::size_t bytes = std::size_t(vertexCount - 1) * stride + layout.size;
    return draw(mode, count, first, bytes, stride, words, vertexStamp, indexStamp);
}

HRESULT WebGLDevice::draw(GLenum mode, GLsizei count, const void* vertices, std::size_t vertexBytes, UINT stride,
                          const WORD* indices, std::uint64_t vertexStamp, std::uint64_t indexStamp) {
    if (program_ == 0) return D3DERR_INVALIDCALL;
    const VertexLayout layout = layoutOf(states_.fvf);
    // Bound once after each beginFrame. Anything that draws in between must put the program and
    // vertex array back, as WebFont::draw_text does.
    if (!bound_) {
        glUseProgram(program_);
        glBindVertexArray(vertexArray_);
        bound_ = true;
    }
    applyState();
    applyUniforms(layout);
    bindVertices(layout, vertices, vertexBytes, stride, vertexStamp);
    if (indices == nullptr) {
        glDrawArrays(mode, 0, count);
    } else {
        // The index buffer binding is stored in the vertex array, so ours must be bound by now.
        // The null below is then offset 0 in that buffer.
        bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices, std::size_t(count) * sizeof(WORD), indexStamp);
        glDrawElements(mode, count, GL_UNSIGNED_SHORT, nullptr);
    }
    return D3D_OK;
}

void WebGLDevice::applyState() {
    if (!stateDirty_) return;
    stateDirty_ = false;
    applyDepthBlendCull(states_.render.data());
    // The device has no scissor or stencil of its own, so whatever others left on in the context
    // is cleared here, at the latest with the first draw after beginFrame.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void WebGLDevice::applyUniforms(const VertexLayout& layout) {
    // Vertices already in window pixels are not lit, whatever the render state says.
    const bool lit = states_.render[D3DRS_LIGHTING] != FALSE && !layout.pretransformed;
    sendInt(uPretransformed, layout.pretransformed ? 1 : 0);
    if (layout.pretransformed) {
        // Window pixels, y down, Direct3D's pixel centres on whole coordinates; depth 0..1.
        const float w = static_cast<float>(width_), h = static_cast<float>(height_);
        // For a width of 800, x = 0 becomes 1 / 800 - 1, the centre of the first pixel column,
        // half a pixel in from the edge. Depth 0 becomes -1 and depth 1 becomes 1.
        const GLfloat pixels[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 2, 0,
                                    1.0f / w - 1.0f, 1.0f - 1.0f / h, -1, 1};
        sendMatrix(uPixels, pixels, 4);
    } else {
        // Clip z from 0..w to -w..w, whole-pixel centres onto half-pixel ones (as the OpenGL device).
        const GLfloat remap[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0,
                                   1.0f / static_cast<float>(width_), -1.0f / static_cast<float>(height_), -1, 1};
        GLfloat clip[16], modelView[16], normals[9];
        // Direct3D's matrices, stored by rows for row vectors, read in memory as GL's stored by
        // columns for column vectors, so they are multiplied without transposing. The remap comes
        // last: z becomes 2z - w, and x gains w / width, which after the divide is half a pixel.
        multiplyColumns(remap, &states_.projection._11, clip);
        // The world matrix acts first, then the view.
        multiplyColumns(&states_.view._11, &states_.world._11, modelView);
        normalMatrixOf(modelView, normals);
        sendMatrix(uClip, clip, 4);
        sendMatrix(uModelView, modelView, 4);
        sendMatrix(uNormalMatrix, normals, 3);
    }
    sendInt(uLit, lit ? 1 : 0);
    // Matters only for unlit vertices; the lit path makes its secondary colour from the material.
    const bool colourSum = layout.specular >= 0 && states_.render[D3DRS_SPECULARENABLE] != FALSE;
    sendInt(uColourSum, colourSum ? 1 : 0);
    const auto [colour, alpha] = stageResults(states_.stages[0].data());
    sendInt2(uWhite, colour == StageResult::White, alpha == StageResult::White);
    // The unlit shader path returns before it reads the rest. The values last sent stay recorded,
    // so the next lit draw sends only what differs.
    if (!lit) return;
    sendInt(uNormalize, states_.render[D3DRS_NORMALIZENORMALS] != FALSE ? 1 : 0);
    // The light's direction in eye space, under the view alone, toward the light, unit length.
    const D3DVECTOR& d = lightDirection_;
    // Only the upper 3 × 3 is used, as a direction is not moved by the view's translation. Under
    // an identity view, a light shining along (0, 0, 1) gives (0, 0, -1).
    const float* v = &states_.view._11;
    float l[3] = {-(v[0] * d.x + v[4] * d.y + v[8] * d.z), -(v[1] * d.x + v[5] * d.y + v[9] * d.z),
                  -(v[2] * d.x + v[6] * d.y + v[10] * d.z)};
    const float length = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    // A zero direction stays zero, so the diffuse term is 0 and no division by zero occurs.
    if (length > 0.0f)
        for (float& c : l) c /= length;
    sendFloats(uLight, l, 3);
    // Packed as alpha, red, green, blue from the top byte down: 0xFF336699 gives red 0x33 / 255 =
    // 0.2, green 0.4 and blue 0.6.
    const DWORD a = states_.render[D3DRS_AMBIENT];
    const float ambient[4] = {((a >> 16) & 0xFF) / 255.0f, ((a >> 8) & 0xFF) / 255.0f, (a & 0xFF) / 255.0f,
                              ((a >> 24) & 0xFF) / 255.0f};
    sendFloats(uSceneAmbient, ambient, 4);
    const D3DCOLORVALUE none{0, 0, 0, 0};
    // With specular off, black goes out in place of the material's colour, which makes the
    // shader's secondary term zero.
    const D3DCOLORVALUE& specular = states_.render[D3DRS_SPECULARENABLE] != FALSE ? states_.material.Specular : none;
    sendFloats(uDiffuse, rgba(states_.material.Diffuse).data(), 4);
    sendFloats(uAmbient, rgba(states_.material.Ambient).data(), 4);
    sendFloats(uSpecular, rgba(specular).data(), 4);
    sendFloats(uEmissive, rgba(states_.material.Emissive).data(), 4);
    // 0 to 128 is the range fixed-function OpenGL allows for shininess.
    const float shininess = std::clamp(states_.material.Power, 0.0f, 128.0f);
    sendFloats(uShininess, &shininess, 1);
    // A diffuse colour in the vertices replaces the material's diffuse, alpha included; ambient
    // and emissive still come from the material.
    sendInt(uColourMaterial, layout.diffuse >= 0 ? 1 : 0);
}

// A nonzero answer from the cache means its buffer is the one to draw from. Otherwise the data is
// copied into the stream buffer for this target, replacing what the last such draw put there.
void WebGLDevice::bindBuffer(GLenum target, const void* data, std::size_t bytes, std::uint64_t stamp) {
    if (cache_.acquire(target, data, bytes, stamp) != 0) return;
    glBindBuffer(target, target == GL_ARRAY_BUFFER ? streamVertices_ : streamIndices_);
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
}

void WebGLDevice::bindVertices(const VertexLayout& layout, const void* vertices, std::size_t bytes, UINT stride,
                               std::uint64_t stamp) {
    // Must come before the attribute pointers, each of which takes the buffer bound at that
    // moment.
    bindBuffer(GL_ARRAY_BUFFER, vertices, bytes, stamp);
    const auto s = static_cast<GLsizei>(stride);
    // With a buffer bound, GL reads the pointer argument as a byte offset into it.
    const auto at = [](int offset) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset)); };
    const bool lit = states_.render[D3DRS_LIGHTING] != FALSE && !layout.pretransformed;
    // These stand in for what the vertex format lacks. A zero normal makes the diffuse and
    // specular terms 0, leaving emissive and ambient light; white is the diffuse colour of unlit
    // vertices without one.
    static constexpr float kNoNormal[4] = {0, 0, 0, 0}, kWhiteColour[4] = {1, 1, 1, 1}, kNoColour[4] = {0, 0, 0, 0};
    setAttribute(kPosition, true, nullptr);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, s, at(0));
    // Unlit draws do not read normals, so the array stays off even when the format has them.
    const bool normals = lit && layout.normal >= 0;
    setAttribute(kNormal, normals, kNoNormal);
    if (normals) glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, s, at(layout.normal));
    setAttribute(kDiffuse, layout.diffuse >= 0, kWhiteColour);
    // The bytes are scaled from 0..255 to 0..1. A colour 0xFF336699 lies in memory as 99 66 33 FF,
    // blue first, which is why the shader swaps the order.
    if (layout.diffuse >= 0) glVertexAttribPointer(kDiffuse, 4, GL_UNSIGNED_BYTE, GL_TRUE, s, at(layout.diffuse));
    setAttribute(kSpecular, layout.specular >= 0, kNoColour);
    if (layout.specular >= 0) glVertexAttribPointer(kSpecular, 4, GL_UNSIGNED_BYTE, GL_TRUE, s, at(layout.specular));
}

}  // namespace vireo
