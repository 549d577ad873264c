/*
 * Exports the C functions through which the page's script drives the plug-in: start it, send
 * commands and pointer input, run frames, then read back events, state, files and pixels. One Page
 * object holds everything between calls. Events reach it through the listener set in orvex_start,
 * which stores each line and feeds it to the molecule state, unless a quiet query is under way.
 * Calls that need the plug-in check running() first. Returned pointers lead into Page's own
 * buffers, so the caller copies the data before calling again and frees nothing.
 */
#include "web/PageSession.h"

#include <emscripten/emscripten.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cloudgen/CloudSet.h"
#include "engine/Engine.h"
#include "engine/PluginLoader.h"
#include "engine/Session.h"
#include "engine/Utf16.h"
#include "run/Runner.h"
#include "run/Script.h"
#include "ui/MoleculeState.h"
#include "ui/PaletteData.h"
#include "ui/WarningText.h"

namespace {

constexpr const char* kCloudFolder = "/clouds";
// MEMFS has /tmp from the start.
constexpr const char* kExportFolder = "/tmp/";

// Members are destroyed in reverse order, so the session goes before the loader it was built on;
// keep the loader declared first.
struct Page {
    vireo::PluginLoader loader;
    std::unique_ptr<vireo::Session> session;
    std::vector<std::string> lines;
    orvex::ui::MoleculeState state;
    bool quiet = false;  // the page's own questions leave no event lines
    std::string probe;   // the last returnAtomCoords while quiet
    std::string error;
    std::string picturesOff = "pictures are off in this page";
    bool cloudsLoaded = false;
    // Shared by orvex_export and orvex_pixels: each overwrites what the other returned. The text
    // below is shared likewise by the palette JSON and the warning sentence.
    std::vector<std::uint8_t> bytes;
    std::string text;
};

Page& page() {
    static Page p;
    return p;
}

bool running() { return page().session && page().session->started(); }

std::string jsonText(const char* s) {
    std::string out = "\"";
    for (const char* p = s; *p != '\0'; ++p) {
        // Unsigned, because a UTF-8 byte of 0x80 or more could be negative as a char and be taken
        // for a control character; such bytes pass through unchanged.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') out += '\\';
        if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

extern "C" {

// Returns 0 when the plug-in runs, also when it ran already, and 1 with the reason in
// orvex_error(). After a failure running() is still false, so the call can be repeated.
EMSCRIPTEN_KEEPALIVE int orvex_start(int pictures) {
    Page& p = page();
    if (running()) return 0;
    vireo::Engine& engine = vireo::Engine::instance();
    engine.events().setOutput(nullptr);
    engine.events().setKeepLines(false);
    // Set before the session starts, so events sent during the start are caught as well.
    engine.events().setListener([](const std::string& line) {
        Page& p = page();
        if (!p.quiet) {
            p.lines.push_back(line);
            p.state.feed(line);
        } else if (line.rfind("returnAtomCoords ", 0) == 0) {
            p.probe = line;
        }
    });
    engine.resources().setRoot("/");
    // Pictures come before the plug-in object: its fonts are made with it.
    if (pictures != 0) {
        std::string error;
        if (!engine.enablePictures(&error)) {
            p.error = "WebGL 2 is not available: " + error;
            return 1;
        }
        p.picturesOff.clear();
    }
    // The linked loader ignores the path and always succeeds, hence no check.
    p.loader.load("");
    p.session = std::make_unique<vireo::Session>(p.loader);
    if (!p.session->start(p.error)) {
        p.session.reset();
        return 1;
    }
    return 0;
}

EMSCRIPTEN_KEEPALIVE const char* orvex_error() { return page().error.c_str(); }

// Has no result of its own: the caller asks orvex_clouds_loaded(). A failure leaves the flag
// unset, so another call tries again.
EMSCRIPTEN_KEEPALIVE void orvex_load_clouds() {
    Page& p = page();
    if (p.cloudsLoaded) return;
    std::string error;
    if (!cloudgen::writeCloudSet(kCloudFolder, error)) {
        p.error = error;
        return;
    }
    p.cloudsLoaded = true;
    // The plug-in appends file names to the folder as it stands.
    vireo::Engine::instance().owner().setProperty("clouds", vireo::utf8ToUtf16(std::string(kCloudFolder) + "/"));
    if (running()) p.session->propertiesChanged();
}

EMSCRIPTEN_KEEPALIVE int orvex_clouds_loaded() { return page().cloudsLoaded ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void orvex_command(const char* name, const char* argument) {
    // A std::string must not be made from a null pointer, so null becomes an empty text.
    if (running()) page().session->command(name != nullptr ? name : "", argument != nullptr ? argument : "");
}

EMSCRIPTEN_KEEPALIVE void orvex_frame() {
    if (running()) page().session->frame();
}

EMSCRIPTEN_KEEPALIVE void orvex_pointer_down(int x, int y) {
    if (running()) page().session->pointerDown(x, y);
}

EMSCRIPTEN_KEEPALIVE void orvex_pointer_move(int x, int y) {
    if (running()) page().session->pointerMove(x, y);
}

EMSCRIPTEN_KEEPALIVE void orvex_pointer_up() {
    if (running()) page().session->pointerUp();
}

// Returns 0 when the line was carried out, 1 when it could not be parsed or run, with the reason
// in orvex_error().
EMSCRIPTEN_KEEPALIVE int orvex_script_line(const char* line) {
    Page& p = page();
    if (!running()) {
        p.error = "the plug-in is not running";
        return 1;
    }
    Directive directive;
    if (!parseDirective(line != nullptr ? line : "", directive, p.error)) return 1;
    return runDirective(*p.session, directive, p.picturesOff, p.error) ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE int orvex_event_count() { return static_cast<int>(page().lines.size()); }

EMSCRIPTEN_KEEPALIVE const char* orvex_event(int index) {
    const auto& lines = page().lines;
    // The pointer holds until the next event: a growing vector moves its strings, and short ones
    // keep their characters inside the object.
    return index >= 0 && index < static_cast<int>(lines.size()) ? lines[index].c_str() : nullptr;
}

EMSCRIPTEN_KEEPALIVE int orvex_atom_position(int index, float* x, float* y) {
    Page& p = page();
    if (!running() || index < 0) return 0;
    // The answer has to arrive during the command call, while quiet is on; the listener then puts
    // it in probe and not in the event list.
    p.quiet = true;
    p.probe.clear();
    p.session->command("getatomkoords", std::to_string(index));
    p.quiet = false;
    // 17 is the length of "returnAtomCoords " with its blank. The listener stores nothing without
    // that prefix, so the offset stays inside the text. Both numbers must be read for a result of
    // 1.
    return p.probe.empty() ? 0 : std::sscanf(p.probe.c_str() + 17, "%f %f", x, y) == 2;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* orvex_export(const char* command, const char* name, int* bytes) {
    Page& p = page();
    *bytes = 0;
    if (!running()) return nullptr;
    // The molfile's first line is the file's name: a plain one, so it stays in the folder.
    std::string file = name != nullptr ? name : "";
    // "a/b c.mol" becomes "a_b_c.mol". A name left empty or starting with a dot gets "molecule" in
    // front, so ".mol" becomes "molecule.mol".
    for (char& c : file)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
    if (file.empty() || file[0] == '.') file = "molecule" + file;
    const std::string path = kExportFolder + file;
    // The file's presence after the command is the one sign of success, so a leftover of that name
    // must go first.
    std::remove(path.c_str());
    vireo::Engine& engine = vireo::Engine::instance();
    // Drops answers queued earlier, which the export's dialog could take in place of this path.
    // The second clearing, after the command, keeps an unused path from answering a later dialog.
    engine.dialogs().clearAnswers();
    engine.dialogs().queueAnswer(path);
    // Events of the export, warnings included, reach neither the event list nor the molecule
    // state.
    p.quiet = true;
    p.session->command(command, "");
    p.quiet = false;
    engine.dialogs().clearAnswers();
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    p.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    *bytes = static_cast<int>(p.bytes.size());
    // Never a null pointer for a file written empty.
    p.bytes.push_back(0);
    return p.bytes.data();
}

// Queue the path before the command that asks for it, and after any orvex_export, which empties
// the queue.
EMSCRIPTEN_KEEPALIVE void orvex_answer_dialog(const char* path) {
    vireo::Engine::instance().dialogs().queueAnswer(path != nullptr ? path : "");
}

EMSCRIPTEN_KEEPALIVE void orvex_resize(int width, int height) {
    vireo::Engine::instance().setViewportSize(width, height);
}

EMSCRIPTEN_KEEPALIVE void orvex_set_draft(int draft) {
    if (vireo::Pictures* pictures = vireo::Engine::instance().pictures()) pictures->setDraft(draft != 0);
}

EMSCRIPTEN_KEEPALIVE float orvex_zoom() { return vireo::Engine::instance().camera().zoom(); }

EMSCRIPTEN_KEEPALIVE void orvex_set_zoom(float zoom) { vireo::Engine::instance().camera().setZoom(zoom); }

// Null with both sizes 0 when pictures are off or none has been drawn yet.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* orvex_pixels(int* width, int* height) {
    Page& p = page();
    vireo::Pictures* pictures = vireo::Engine::instance().pictures();
    *width = *height = 0;
    if (pictures == nullptr || !pictures->hasPicture()) return nullptr;
    p.bytes = pictures->readPixels();
    *width = pictures->width();
    *height = pictures->height();
    return p.bytes.data();
}

EMSCRIPTEN_KEEPALIVE int orvex_samples() {
    vireo::Pictures* pictures = vireo::Engine::instance().pictures();
    return pictures != nullptr ? pictures->samples() : 0;
}

// Writes six ints, so out must have room for them. The last two are -1 when nothing is known of
// the selection; otherwise the charge is 0 negative, 1 neutral, 2 positive, the order of the enum.
EMSCRIPTEN_KEEPALIVE void orvex_state(int* out) {
    const orvex::ui::MoleculeState& s = page().state;
    out[0] = s.modified() ? 1 : 0;
    out[1] = s.undoSteps();
    out[2] = s.redoSteps();
    out[3] = s.atoms();
    out[4] = s.selectedLinkOrder().value_or(-1);
    out[5] = s.selectedCharge() ? static_cast<int>(*s.selectedCharge()) : -1;
}

// Switch on before sending "undo", "redo" or "gethistory" and off after its "onHistory"; otherwise
// the move is counted as a new step and the saved position is shifted or lost.
EMSCRIPTEN_KEEPALIVE void orvex_set_moving(int moving) { page().state.setMoving(moving != 0); }

EMSCRIPTEN_KEEPALIVE void orvex_set_modified(int modified) { page().state.setModified(modified != 0); }

EMSCRIPTEN_KEEPALIVE void orvex_clear_selection() { page().state.clearSelection(); }

EMSCRIPTEN_KEEPALIVE const char* orvex_palette_json() {
    std::string& out = page().text;
    out = "[";
    const orvex::ui::PaletteEntry* entries = orvex::ui::paletteEntries();
    for (int i = 0; i < orvex::ui::kPaletteCount; ++i) {
        const orvex::ui::PaletteEntry& e = entries[i];
        char colour[8];
        // Oxygen's 240, 0, 0 gives "#f00000": seven characters and the ending zero fill the buffer
        // exactly.
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", e.red, e.green, e.blue);
        if (i > 0) out += ",";
        out += "{\"code\":" + std::to_string(e.code) + ",\"symbol\":" + jsonText(e.symbol) +
               ",\"name\":" + jsonText(e.name) + ",\"colour\":\"" + colour + "\",\"row\":" + std::to_string(e.row) +
               ",\"column\":" + std::to_string(e.column) +
               ",\"title\":" + jsonText(orvex::ui::paletteButtonTitle(e.code)) + "}";
    }
    out += "]";
    return out.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* orvex_warning_sentence(int code) {
    page().text = orvex::ui::warningSentence(code);
    return page().text.c_str();
}

}  // extern "C"
