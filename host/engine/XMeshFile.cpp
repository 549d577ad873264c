/*
 * Reads the text form of a DirectX mesh file into one list of vertices, six floats each (position,
 * then normal), and one list of 16-bit triangle indices. load reads the whole file and hands it to
 * parse, which checks the 16-byte header and runs a Parser over the rest; the Parser pulls tokens
 * from a Lexer. Meshes append to shared lists, and a Frame's matrix is applied at its closing
 * brace to what was added inside it, so inner matrices act before outer ones. On failure the
 * result lists stay empty and error_ says why.
 */
#include "engine/XMeshFile.h"

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace vireo {

namespace {

enum class Kind { End, Word, Open, Close, String, Guid, Bad };

// text is a view into the parsed text, without quotes or angle brackets for String and Guid, so a
// token must not outlive that text. line is where the token starts.
struct Token {
    Kind kind = Kind::End;
    std::string_view text;  // the message for Bad
    int line = 1;
};

// Commas and semicolons count as blanks, since the counts in the data tell where a list ends:
// "1;2;;" reads as the words 1 and 2.
bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == ',' ||
           c == ';';
}

class Lexer {
public:
    explicit Lexer(std::string_view text) : s_(text) {}

    Token next() {
        if (peeked_) {
            peeked_ = false;
            return peek_;
        }
        return scan();
    }

    // The reference is to the lexer's own slot, which a later peek may overwrite; next hands out a
    // copy.
    const Token& peek() {
        if (!peeked_) {
            peek_ = scan();
            peeked_ = true;
        }
        return peek_;
    }

private:
    bool commentAt(std::size_t i) const {
        return s_[i] == '#' || (s_[i] == '/' && i + 1 < s_.size() && s_[i + 1] == '/');
    }

    Token make(Kind kind, std::size_t from, std::size_t to) const {
        return Token{kind, s_.substr(from, to - from), line_};
    }

    // Counts the newlines of s_[from, to) into line_.
    void countLines(std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) line_ += s_[i] == '\n';
    }

    Token scan() {
        for (;;) {
            while (pos_ < s_.size() && isSeparator(s_[pos_])) line_ += s_[pos_++] == '\n';
            if (pos_ >= s_.size()) return Token{Kind::End, {}, line_};
            // A comment starts only where a token would, so "1.#QNAN" stays one (bad) number.
            if (!commentAt(pos_)) break;
            while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
        }
        const std::size_t start = pos_;
        const char c = s_[pos_];
        if (c == '{' || c == '}') {
            ++pos_;
            return make(c == '{' ? Kind::Open : Kind::Close, start, pos_);
        }
        if (c == '"' || c == '<') {
            const std::size_t close = s_.find(c == '"' ? '"' : '>', start + 1);
            if (close == std::string_view::npos) {
                // Moving to the end makes the token after a Bad one End, so scanning stops there.
                pos_ = s_.size();
                return Token{Kind::Bad, c == '"' ? "unterminated string" : "unterminated GUID",
                             line_};
            }
            const Token t = make(c == '"' ? Kind::String : Kind::Guid, start + 1, close);
            // Done after the token is made, so a string over several lines carries the line it
            // opens on.
            countLines(start, close);
            pos_ = close + 1;
            return t;
        }
        // The first character has passed all the tests above, so a word has at least one character
        // and the lexer moves on. A '#' inside a word does not end it, while "//" does.
        while (pos_ < s_.size() && !isSeparator(s_[pos_]) && s_[pos_] != '{' && s_[pos_] != '}' &&
               s_[pos_] != '"' && s_[pos_] != '<' && !(s_[pos_] == '/' && commentAt(pos_)))
            ++pos_;
        return make(Kind::Word, start, pos_);
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    int line_ = 1;
    Token peek_;
    bool peeked_ = false;
};

// Tells a number from a type name by its first character; an empty word counts as no number.
bool looksNumeric(std::string_view w) {
    const char c = w.empty() ? 'x' : w[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// Keeps messages short and printable: at most 32 characters, with control and non-ASCII bytes
// shown as '?'.
std::string quoted(std::string_view w) {
    constexpr std::size_t Shown = 32;
    std::string out = "'";
    for (char c : w.substr(0, Shown)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (w.size() > Shown) out += "...";
    return out + "'";
}

std::string describe(const Token& t) {
    switch (t.kind) {
        case Kind::Word: return quoted(t.text);
        case Kind::Open: return "'{'";
        case Kind::Close: return "'}'";
        case Kind::String: return "a string";
        case Kind::Guid: return "a GUID";
        case Kind::End: return "the end of the file";
        case Kind::Bad: break;
    }
    return std::string(t.text);
}

using Vec = std::array<double, 3>;

// (0, 3, 4) has length 5 and gives (0, 0.6, 0.8). The negated comparison also sends a NaN length
// to the fallback, as a zero or infinite one goes.
Vec unitOr(const Vec& v, const Vec& fallback) {
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(len > 0.0) || !std::isfinite(len)) return fallback;
    return {v[0] / len, v[1] / len, v[2] / len};
}

// Given to a vertex no face gives a direction to.
constexpr Vec FallbackNormal = {0.0, 0.0, 1.0};

// One Mesh as read, before it is cut into triangles. The corners of a face start at the sum of the
// sizes before it: with sizes 4 and 3 the second face starts at corner 4.
struct MeshData {
    std::vector<float> positions;  // 3 per vertex
    std::vector<std::uint32_t> faceSizes;
    std::vector<std::uint32_t> corners;  // vertex indices, faceSizes[f] per face
    bool hasNormals = false;
    std::vector<float> normals;  // 3 per normal
    std::vector<std::uint32_t> normalCorners;  // parallel to corners
};

// Recursive descent over the tokens. A method that reads a body starts after its '{' and consumes
// the matching '}', so its caller goes on with the next sibling. A false result means error_ is
// set, and callers pass it straight up.
class Parser {
public:
    explicit Parser(std::string_view body) : lex_(body) {}

    bool run() {
        for (;;) {
            const Token t = lex_.next();
            switch (t.kind) {
                case Kind::End:
                    // Meshes inside Frames count as well, and so does one without faces.
                    if (meshes_ == 0) return fail("no Mesh in the file", t);
                    return true;
                case Kind::Word:
                    if (t.text == "template") {
                        const Token name = lex_.next();
                        if (name.kind != Kind::Word)
                            return fail("expected a template name, found " + describe(name), name);
                        if (!expectOpen(name) || !skipBody()) return false;
                    } else if (!parseObject(t, 0)) {
                        return false;
                    }
                    break;
                case Kind::Open:  // a reference
                    if (!skipBody()) return false;
                    break;
                default: return unexpected(t, "the file");
            }
        }
    }

    const std::string& error() const { return error_; }
    std::vector<float>& vertices() { return vertices_; }
    std::vector<std::uint16_t>& indices() { return indices_; }

private:
    // Bounds the recursion between parseObject and parseFrame. A Frame at the top has depth 1, so
    // 32 nested levels pass and the next one fails.
    static constexpr int MaxFrameDepth = 32;

    bool fail(const std::string& message, const Token& at) {
        error_ = "line " + std::to_string(at.line) + ": " + message;
        return false;
    }

    bool unexpected(const Token& t, const char* where) {
        if (t.kind == Kind::Bad) return fail(std::string(t.text), t);
        if (t.kind == Kind::End) return fail(std::string("file ends inside ") + where, t);
        // A list longer than its count leaves numbers over where an object or a brace is due, so
        // the message points at the counts.
        if (t.kind == Kind::Word && looksNumeric(t.text))
            return fail("unexpected number " + quoted(t.text) + " in " + where +
                            ": its counts do not match its data",
                        t);
        return fail("unexpected " + describe(t) + " in " + where, t);
    }

    // A value where one is due; a brace here means the counts promised more data than there is.
    bool valueToken(Token& t, const char* what) {
        t = lex_.next();
        if (t.kind == Kind::Word) return true;
        if (t.kind == Kind::Bad) return fail(std::string(t.text), t);
        return fail(std::string("truncated data: expected ") + what + ", found " + describe(t), t);
    }

    bool readFloat(float& out, const char* what) {
        Token t;
        if (!valueToken(t, what)) return false;
        std::string_view w = t.text;
        // from_chars takes no leading plus sign, so it is dropped here; a lone "+" stays and fails
        // below.
        if (w.size() > 1 && w[0] == '+') w.remove_prefix(1);
        // The whole word must be used up, so "1.5x" fails, and the finite test refuses "inf" and
        // "nan", which from_chars itself accepts.
        const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
        if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(out))
            return fail("not a number: " + quoted(t.text), t);
        return true;
    }

    bool readCount(std::uint32_t& out, const char* what) {
        Token t;
        if (!valueToken(t, what)) return false;
        const std::string_view w = t.text;
        // The target is unsigned and 32 bits wide, so "-1", "3.0" and a number too large for it
        // are all refused.
        const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
        if (ec != std::errc() || end != w.data() + w.size())
            return fail(std::string("expected ") + what + ", found " + quoted(w), t);
        return true;
    }

    // Also consumes a GUID that directly follows the brace, so callers start at the first member.
    bool expectOpen(const Token& after) {
        const Token t = lex_.next();
        if (t.kind == Kind::Open) {
            if (lex_.peek().kind == Kind::Guid) lex_.next();
            return true;
        }
        if (t.kind == Kind::Bad) return fail(std::string(t.text), t);
        return fail("expected '{' after " + describe(after) + ", found " + describe(t), t);
    }

    // The type word has been read: an optional name, then the body.
    bool openObject(const Token& type, const char* where) {
        // A number in the place of a type name is reported as a count that does not fit its data,
        // before it could be taken for an object.
        if (looksNumeric(type.text)) return unexpected(type, where);
        Token last = type;
        // The name is used just to make the message about a missing brace more exact.
        if (lex_.peek().kind == Kind::Word) last = lex_.next();
        return expectOpen(last);
    }

    // After '{': up to and including the matching '}', without recursion.
    bool skipBody() {
        long depth = 1;
        for (;;) {
            const Token t = lex_.next();
            // Strings and comments are dealt with in the lexer, so a brace inside one does not
            // change the depth.
            if (t.kind == Kind::Open) {
                ++depth;
            } else if (t.kind == Kind::Close) {
                if (--depth == 0) return true;
            } else if (t.kind == Kind::End) {
                return fail("file ends inside a block", t);
            } else if (t.kind == Kind::Bad) {
                return fail(std::string(t.text), t);
            }
        }
    }

    // Nested objects and references after the fixed members of `where`, up to its '}'.
    bool skipRest(const char* where) {
        for (;;) {
            const Token t = lex_.next();
            if (t.kind == Kind::Close) return true;
            if (t.kind == Kind::Guid) continue;
            if (t.kind == Kind::Open) {
                if (!skipBody()) return false;
            } else if (t.kind == Kind::Word) {
                if (!openObject(t, where) || !skipBody()) return false;
            } else {
                return unexpected(t, where);
            }
        }
    }

    // depth is the number of Frames around the object. Types other than Mesh and Frame are skipped
    // whole, so a file may hold materials or animations without harm.
    bool parseObject(const Token& type, int depth) {
        if (!openObject(type, "the file")) return false;
        if (type.text == "Mesh") return parseMesh();
        if (type.text == "Frame") return parseFrame(type, depth + 1);
        return skipBody();
    }

    bool parseFrame(const Token& at, int depth) {
        if (depth > MaxFrameDepth) return fail("Frames nested too deeply", at);
        // Marks where this Frame's output begins; what its nested objects append from here on is
        // what its matrix will move.
        const std::size_t firstVertex = vertices_.size() / 6;
        const std::size_t firstIndex = indices_.size();
        std::array<float, 16> m{};
        bool hasMatrix = false;
        for (;;) {
            const Token t = lex_.next();
            if (t.kind == Kind::Close) break;
            if (t.kind == Kind::Guid) continue;
            if (t.kind == Kind::Open) {
                if (!skipBody()) return false;
            } else if (t.kind == Kind::Word && t.text == "FrameTransformMatrix") {
                // A second matrix in the same Frame overwrites the first, so the last one counts.
                if (!openObject(t, "Frame")) return false;
                for (float& v : m)
                    if (!readFloat(v, "a matrix value")) return false;
                if (!skipRest("FrameTransformMatrix")) return false;
                hasMatrix = true;
            } else if (t.kind == Kind::Word) {
                if (!parseObject(t, depth)) return false;
            } else {
                return unexpected(t, "Frame");
            }
        }
        // Applied after the closing brace, so the matrix reaches meshes listed before it as well
        // as after it, and nested Frames have already been moved by their own matrices.
        return !hasMatrix || transform(m, firstVertex, firstIndex, at);
    }

    // Row vectors, as the format stores its matrices; normals by the inverse transpose.
    bool transform(const std::array<float, 16>& m, std::size_t firstVertex, std::size_t firstIndex,
                   const Token& at) {
        // The upper left 3x3 part turns and scales, and elements 12 to 14 move. The fourth column
        // is not read, so no perspective division takes place.
        double a[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) a[i][j] = m[static_cast<std::size_t>(i * 4 + j)];
        double c[3][3];  // cofactors
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Taking the next two rows and columns in cyclic order builds the cofactor's sign
                // in: for i=0, j=1 it gives a[1][2]*a[2][0] - a[1][0]*a[2][2].
                const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                c[i][j] = a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1];
            }
        // Expanded along the first row from the cofactors already at hand.
        const double det = a[0][0] * c[0][0] + a[0][1] * c[0][1] + a[0][2] * c[0][2];
        if (!(std::fabs(det) > 0.0) || !std::isfinite(det))
            return fail("FrameTransformMatrix is singular", at);
        // The cofactor matrix is the inverse transpose times the determinant. unitOr removes the
        // size of that factor but not its sign, so a negative determinant has to be undone here.
        // With a scale of 2 along x the cofactors are 1, 2, 2 on the diagonal, and a normal along
        // (1, 1, 0) turns to (1, 2, 0) before it is made unit length.
        const double sign = det < 0.0 ? -1.0 : 1.0;
        for (std::size_t v = firstVertex; v < vertices_.size() / 6; ++v) {
            float* p = &vertices_[v * 6];
            // Filled in full before p is written, since each new component needs all three old
            // ones.
            Vec q{}, n{};
            for (int j = 0; j < 3; ++j) {
                q[j] = p[0] * a[0][j] + p[1] * a[1][j] + p[2] * a[2][j] +
                       m[static_cast<std::size_t>(12 + j)];
                n[j] = sign * (p[3] * c[0][j] + p[4] * c[1][j] + p[5] * c[2][j]);
            }
            n = unitOr(n, FallbackNormal);
            for (int j = 0; j < 3; ++j) {
                p[j] = static_cast<float>(q[j]);
                p[3 + j] = static_cast<float>(n[j]);
                // The sums are doubles and may not fit a float, so the test is made on the stored
                // value.
                if (!std::isfinite(p[j])) return fail("a transformed vertex is out of range", at);
            }
        }
        // A mirroring matrix turns the faces inside out; turn them back.
        if (det < 0.0)
            for (std::size_t i = firstIndex; i + 2 < indices_.size(); i += 3)
                std::swap(indices_[i + 1], indices_[i + 2]);
        return true;
    }

    // The fixed members come first and in this order: vertex count, coordinates, face count, then
    // each face's corner count and indices. Nested objects follow up to the closing brace.
    bool parseMesh() {
        MeshData mesh;
        std::uint32_t nv = 0, nf = 0;
        if (!readCount(nv, "the vertex count")) return false;
        // Tested before the resize below, so a huge count in the file does not turn into a huge
        // allocation.
        if (nv > static_cast<std::uint32_t>(XMeshFile::MaxVertices))
            return fail("too many vertices: " + std::to_string(nv) + " (at most " +
                            std::to_string(XMeshFile::MaxVertices) + ")",
                        lex_.peek());
        mesh.positions.resize(std::size_t{nv} * 3);
        for (float& v : mesh.positions)
            if (!readFloat(v, "a vertex coordinate")) return false;
        if (!readCount(nf, "the face count")) return false;
        for (std::uint32_t f = 0; f < nf; ++f) {
            std::uint32_t k = 0;
            if (!readCount(k, "a face's corner count")) return false;
            // The face lists grow as data is read and are not sized from nf, so a large count with
            // little data behind it ends in a truncation error instead of a large allocation.
            mesh.faceSizes.push_back(k);
            for (std::uint32_t c = 0; c < k; ++c) {
                std::uint32_t index = 0;
                if (!readCount(index, "a vertex index")) return false;
                // addMesh uses these indices without a further test, so each must be below nv
                // here; with no vertices every index is refused.
                if (index >= nv)
                    return fail("vertex index " + std::to_string(index) + " out of range (" +
                                    std::to_string(nv) + " vertices)",
                                lex_.peek());
                mesh.corners.push_back(index);
            }
        }
        for (;;) {
            const Token t = lex_.next();
            // The mesh is built at its closing brace because the MeshNormals that decide how
            // vertices are split come after the faces.
            if (t.kind == Kind::Close) return addMesh(mesh, t);
            if (t.kind == Kind::Guid) continue;
            if (t.kind == Kind::Open) {
                if (!skipBody()) return false;
            } else if (t.kind == Kind::Word) {
                if (!openObject(t, "Mesh")) return false;
                // A second MeshNormals adds nothing; it is skipped like any other object.
                if (t.text == "MeshNormals" && !mesh.hasNormals) {
                    if (!parseNormals(mesh)) return false;
                } else if (!skipBody()) {
                    return false;
                }
            } else {
                return unexpected(t, "Mesh");
            }
        }
    }

    bool parseNormals(MeshData& mesh) {
        std::uint32_t nn = 0, nf = 0;
        if (!readCount(nn, "the normal count")) return false;
        // Counted in 64 bits because nn has no upper limit here: 1431655766 times 3 would wrap to
        // 2 in 32 bits. The values are appended one by one, so memory follows the data and not the
        // count.
        for (std::uint64_t i = 0; i < std::uint64_t{nn} * 3; ++i) {
            float v = 0.0f;
            if (!readFloat(v, "a normal coordinate")) return false;
            mesh.normals.push_back(v);
        }
        if (!readCount(nf, "the normal face count")) return false;
        // Each corner must know its normal; a list that does not follow the faces cannot say.
        if (nf != mesh.faceSizes.size())
            return fail("MeshNormals lists " + std::to_string(nf) + " faces, the Mesh " +
                            std::to_string(mesh.faceSizes.size()),
                        lex_.peek());
        for (std::size_t f = 0; f < nf; ++f) {
            std::uint32_t k = 0;
            if (!readCount(k, "a face's corner count")) return false;
            // Equal corner counts face by face keep normalCorners in step with corners, so one
            // position serves both lists in addMesh.
            if (k != mesh.faceSizes[f])
                return fail("MeshNormals face " + std::to_string(f) + " has " + std::to_string(k) +
                                " corners, the Mesh face " + std::to_string(mesh.faceSizes[f]),
                            lex_.peek());
            for (std::uint32_t c = 0; c < k; ++c) {
                std::uint32_t index = 0;
                if (!readCount(index, "a normal index")) return false;
                // addMesh looks normals up by these indices without a further test.
                if (index >= nn)
                    return fail("normal index " + std::to_string(index) + " out of range (" +
                                    std::to_string(nn) + " normals)",
                                lex_.peek());
                mesh.normalCorners.push_back(index);
            }
        }
        // Set after both lists are complete, since addMesh reads normalCorners for every corner
        // when it is true.
        mesh.hasNormals = true;
        return skipRest("MeshNormals");
    }

    Vec position(const MeshData& mesh, std::uint32_t v) const {
        const float* p = &mesh.positions[std::size_t{v} * 3];
        return {p[0], p[1], p[2]};
    }

    // Appends one vertex of six floats. The list may move in memory, so a pointer into vertices_
    // must not be kept across this call.
    void pushVertex(const Vec& p, const Vec& n) {
        for (double x : p) vertices_.push_back(static_cast<float>(x));
        for (double x : n) vertices_.push_back(static_cast<float>(x));
    }

    // `at` is the Mesh's closing brace, for messages.
    bool addMesh(const MeshData& mesh, const Token& at) {
        // Vertex v of this mesh becomes vertex base + v of the shared list.
        const std::size_t nv = mesh.positions.size() / 3;
        const std::size_t base = vertices_.size() / 6;
        // Indices are cast to 16 bits at the end, so MaxVertices must not go above 65536.
        if (base + nv > static_cast<std::size_t>(XMeshFile::MaxVertices))
            return fail("too many vertices in all meshes together (at most " +
                            std::to_string(XMeshFile::MaxVertices) + ")",
                        at);

        std::vector<Vec> smooth(nv, Vec{0.0, 0.0, 0.0});
        // o is the first corner of face f; the step adds the size of the face just done before f
        // moves on.
        for (std::size_t f = 0, o = 0; f < mesh.faceSizes.size(); o += mesh.faceSizes[f++]) {
            // Each face is cut into a fan around its first corner: corners 0 1 2 3 give the
            // triangles 0 1 2 and 0 2 3. A face with fewer than three corners gives none, and
            // writing j + 1 on the left avoids the wrap that size - 1 would have for a size of 0.
            for (std::size_t j = 1; j + 1 < mesh.faceSizes[f]; ++j) {
                const std::uint32_t i0 = mesh.corners[o], i1 = mesh.corners[o + j],
                                    i2 = mesh.corners[o + j + 1];
                const Vec a = position(mesh, i0), b = position(mesh, i1), c = position(mesh, i2);
                const Vec u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                const Vec w{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                // The cross product is left at its own length, twice the triangle's area, so
                // larger triangles weigh more in the sum.
                const Vec n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                            u[0] * w[1] - u[1] * w[0]};
                for (std::uint32_t i : {i0, i1, i2})
                    for (int k = 0; k < 3; ++k) smooth[i][k] += n[k];
            }
        }
        // Vertices that no face uses are pushed as well, which keeps the base + v numbering whole.
        // Their sum is zero, so they get the fallback normal.
        for (std::size_t v = 0; v < nv; ++v) {
            smooth[v] = unitOr(smooth[v], FallbackNormal);
            pushVertex(position(mesh, static_cast<std::uint32_t>(v)), smooth[v]);
        }

        // For each corner, the index of its vertex in the shared list.
        std::vector<std::uint32_t> out(mesh.corners.size());
        // A vertex holds one normal, so one used with several normal indices is split. If vertex 5
        // is met with normals 2, 7, 2, 7, the first corner claims slot base + 5, the second makes
        // a copy, the third matches the claimed slot and the fourth finds the copy. Indices are
        // compared, not values, so equal normals under different indices still split.
        if (mesh.hasNormals) {
            // No real normal index can have this value, as each is below a 32-bit count.
            constexpr std::uint32_t Unused = 0xFFFFFFFFu;
            std::vector<std::uint32_t> firstNormal(nv, Unused);
            std::unordered_map<std::uint64_t, std::uint32_t> copies;
            for (std::size_t i = 0; i < mesh.corners.size(); ++i) {
                const std::uint32_t v = mesh.corners[i], n = mesh.normalCorners[i];
                if (firstNormal[v] == n) {
                    out[i] = static_cast<std::uint32_t>(base + v);
                    continue;
                }
                const float* fn = &mesh.normals[std::size_t{n} * 3];
                // A normal without a usable length falls back to the one summed from the faces.
                const Vec normal = unitOr({fn[0], fn[1], fn[2]}, smooth[v]);
                if (firstNormal[v] == Unused) {
                    firstNormal[v] = n;
                    out[i] = static_cast<std::uint32_t>(base + v);
                    // Replaces the summed normal that was pushed with this vertex above.
                    float* dst = &vertices_[(base + v) * 6 + 3];
                    for (int k = 0; k < 3; ++k) dst[k] = static_cast<float>(normal[k]);
                    continue;
                }
                // Vertex in the upper half and normal in the lower, so each pair has a key of its
                // own.
                const std::uint64_t key = (std::uint64_t{v} << 32) | n;
                const auto found = copies.find(key);
                if (found != copies.end()) {
                    out[i] = found->second;
                    continue;
                }
                const std::size_t index = vertices_.size() / 6;
                // Tested again for each copy, since splitting can pass the limit that the first
                // test above met.
                if (index >= static_cast<std::size_t>(XMeshFile::MaxVertices))
                    return fail("too many vertices once split by their normals (at most " +
                                    std::to_string(XMeshFile::MaxVertices) + ")",
                                at);
                pushVertex(position(mesh, v), normal);
                copies.emplace(key, static_cast<std::uint32_t>(index));
                out[i] = static_cast<std::uint32_t>(index);
            }
        } else {
            for (std::size_t i = 0; i < mesh.corners.size(); ++i)
                out[i] = static_cast<std::uint32_t>(base + mesh.corners[i]);
        }

        // The same fan as for the summed normals, now over the final indices. The corner order is
        // kept, and with it the side a triangle faces.
        for (std::size_t f = 0, o = 0; f < mesh.faceSizes.size(); o += mesh.faceSizes[f++]) {
            for (std::size_t j = 1; j + 1 < mesh.faceSizes[f]; ++j) {
                indices_.push_back(static_cast<std::uint16_t>(out[o]));
                indices_.push_back(static_cast<std::uint16_t>(out[o + j]));
                indices_.push_back(static_cast<std::uint16_t>(out[o + j + 1]));
            }
        }
        ++meshes_;
        return true;
    }

    Lexer lex_;
    std::string error_;
    std::vector<float> vertices_;
    std::vector<std::uint16_t> indices_;
    int meshes_ = 0;
};

}  // namespace

bool XMeshFile::parse(std::string_view text) {
    vertices_.clear();
    indices_.clear();
    error_.clear();
    // "xof ", a version, the format, the float size: 16 bytes.
    if (text.size() < 16 || text.substr(0, 4) != "xof ") {
        error_ = "not a DirectX mesh file (no \"xof \" header)";
        return false;
    }
    // The version in bytes 4 to 7 and the float size in bytes 12 to 15 are not looked at.
    const std::string_view format = text.substr(8, 4);
    if (format != "txt ") {
        error_ = format == "bin " || format == "tzip" || format == "bzip"
                     ? "only the text form of the format is read"
                     : "unknown format " + quoted(format) + " in the header";
        return false;
    }
    // The parser works on views into text, which must stay alive until run returns. Its lists are
    // taken over after success, so a file that fails halfway leaves no partial mesh.
    Parser parser(text.substr(16));
    if (!parser.run()) {
        error_ = parser.error();
        return false;
    }
    vertices_ = std::move(parser.vertices());
    indices_ = std::move(parser.indices());
    return true;
}

bool XMeshFile::load(const std::string& path) {
    // parse clears these too, but the early returns below come before it and must not leave an
    // earlier mesh in place.
    vertices_.clear();
    indices_.clear();
    std::error_code ec;
    // Directories and devices are refused here as well. The error_code forms report a failure
    // without throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error_ = path + ": no such file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // The size is tested before a byte is read, so an oversized file is not pulled into memory.
    if (ec || size > MaxFileBytes) {
        error_ = path + (ec ? ": " + ec.message() : ": file too large");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size test also catches a file that has content but could not be opened, and one that
    // changed length since it was measured.
    if (in.bad() || text.size() != size) {
        error_ = path + ": cannot read the file";
        return false;
    }
    if (!parse(text)) {
        // Puts the path before parse's own message, so a syntax error reads as path, line number,
        // reason.
        error_ = path + ": " + error_;
        return false;
    }
    return true;
}

}  // namespace vireo
