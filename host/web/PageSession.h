// What the page's script calls in the module: one plug-in object hosted as orvex-run and the
// window host it, its events kept as event lines, the pictures on the page's canvas, files
// handed over through the module's in-memory file system, and the palette and sentences of
// host/ui. Plain C functions, so the page needs no binding library.
#pragma once
#include <cstdint>

extern "C" {

// Starts the engine and the plug-in object; with pictures, on the canvas "#view" (WebGL 2).
// 0 on success; otherwise orvex_error() says why.
int orvex_start(int pictures);
const char* orvex_error();
// The cloud meshes are made in memory on the first call and given to the plug-in.
void orvex_load_clouds();
int orvex_clouds_loaded();

void orvex_command(const char* name, const char* argument);
void orvex_frame();
void orvex_pointer_down(int x, int y);
void orvex_pointer_move(int x, int y);
void orvex_pointer_up();
// One orvex-run script line; 0 when carried out, else orvex_error() says why.
int orvex_script_line(const char* line);

// Every event line so far, in orvex-run's form.
int orvex_event_count();
const char* orvex_event(int index);

// Where the atom's centre is in the last frame (viewport pixels), without an event line; 0
// when there is no such atom.
int orvex_atom_position(int index, float* x, float* y);
// The text "savemol" or the bytes "savelib" would write to a file of that name (the molfile
// names its molecule after it), without an event line; size in *bytes. Null when the plug-in
// wrote nothing.
const std::uint8_t* orvex_export(const char* command, const char* name, int* bytes);
// The next file dialog answers with this path.
void orvex_answer_dialog(const char* path);

void orvex_resize(int width, int height);
void orvex_set_draft(int draft);
float orvex_zoom();
void orvex_set_zoom(float zoom);
// The last frame as RGBA rows, top row first (width × height × 4 bytes), or null.
const std::uint8_t* orvex_pixels(int* width, int* height);
int orvex_samples();

// What the window knows of the molecule, read from the events by host/ui: out[0] modified
// since saved or opened, [1] undo steps, [2] redo steps, [3] atoms, [4] the selected link's
// order (-1: none), [5] the selected atom's charge (-1 none, 0 negative, 1 neutral, 2 positive).
void orvex_state(int* out);
// While on, "onHistory" answers the page's own "undo", "redo" or "gethistory".
void orvex_set_moving(int moving);
void orvex_set_modified(int modified);
void orvex_clear_selection();

// host/ui's data: the palette as JSON, a warning's sentence.
const char* orvex_palette_json();
const char* orvex_warning_sentence(int code);

}  // extern "C"
