// The module's C functions as a JavaScript object, shared by the page and the tests that run
// the module in node. Texts go in as UTF-8; event lines come out byte for byte (one character
// a byte), as orvex-run writes them.

function bytesAt(m, pointer, length) {
  return m.HEAPU8.slice(pointer, pointer + length);
}

function latin1At(m, pointer) {
  let end = pointer;
  while (m.HEAPU8[end] !== 0) end++;
  let text = "";
  for (let i = pointer; i < end; i += 8192)
    text += String.fromCharCode.apply(null, m.HEAPU8.subarray(i, Math.min(end, i + 8192)));
  return text;
}

export function wrapModule(m) {
  const call = (name, ret, types, args) => m.ccall(name, ret, types, args);
  const scratch = m._malloc(16);
  return {
    module: m,
    start(pictures) {
      if (call("orvex_start", "number", ["number"], [pictures ? 1 : 0]) !== 0) throw new Error(this.error());
    },
    error: () => call("orvex_error", "string", [], []),
    loadClouds: () => call("orvex_load_clouds", null, [], []),
    cloudsLoaded: () => call("orvex_clouds_loaded", "number", [], []) !== 0,
    command: (name, argument = "") => call("orvex_command", null, ["string", "string"], [name, String(argument)]),
    frame: () => call("orvex_frame", null, [], []),
    pointerDown: (x, y) => call("orvex_pointer_down", null, ["number", "number"], [x, y]),
    pointerMove: (x, y) => call("orvex_pointer_move", null, ["number", "number"], [x, y]),
    pointerUp: () => call("orvex_pointer_up", null, [], []),
    // Throws with the reason when the line cannot be carried out.
    scriptLine(line) {
      if (call("orvex_script_line", "number", ["string"], [line]) !== 0) throw new Error(this.error());
    },
    eventCount: () => call("orvex_event_count", "number", [], []),
    eventsFrom(first) {
      const lines = [];
      const count = this.eventCount();
      for (let i = first; i < count; i++) lines.push(latin1At(m, call("orvex_event", "number", ["number"], [i])));
      return lines;
    },
    atomPosition(index) {
      if (call("orvex_atom_position", "number", ["number", "number", "number"], [index, scratch, scratch + 4]) === 0)
        return null;
      return { x: m.getValue(scratch, "float"), y: m.getValue(scratch + 4, "float") };
    },
    // "savelib" or "savemol": the bytes it would write to a file of that name, or null.
    exportBytes(command, name) {
      const pointer = call("orvex_export", "number", ["string", "string", "number"], [command, name, scratch]);
      return pointer === 0 ? null : bytesAt(m, pointer, m.getValue(scratch, "i32"));
    },
    answerDialog: (path) => call("orvex_answer_dialog", null, ["string"], [path]),
    resize: (width, height) => call("orvex_resize", null, ["number", "number"], [width, height]),
    setDraft: (draft) => call("orvex_set_draft", null, ["number"], [draft ? 1 : 0]),
    zoom: () => call("orvex_zoom", "number", [], []),
    setZoom: (zoom) => call("orvex_set_zoom", null, ["number"], [zoom]),
    samples: () => call("orvex_samples", "number", [], []),
    // { width, height, data: RGBA rows, top first } of the last frame, or null.
    pixels() {
      const pointer = call("orvex_pixels", "number", ["number", "number"], [scratch, scratch + 4]);
      if (pointer === 0) return null;
      const width = m.getValue(scratch, "i32"), height = m.getValue(scratch + 4, "i32");
      return { width, height, data: bytesAt(m, pointer, width * height * 4) };
    },
    state() {
      const out = m._malloc(24);
      call("orvex_state", null, ["number"], [out]);
      const v = [0, 1, 2, 3, 4, 5].map((i) => m.getValue(out + 4 * i, "i32"));
      m._free(out);
      return { modified: v[0] !== 0, undo: v[1], redo: v[2], atoms: v[3], linkOrder: v[4] < 0 ? null : v[4],
        charge: v[5] < 0 ? null : ["negative", "neutral", "positive"][v[5]] };
    },
    setMoving: (moving) => call("orvex_set_moving", null, ["number"], [moving ? 1 : 0]),
    setModified: (modified) => call("orvex_set_modified", null, ["number"], [modified ? 1 : 0]),
    clearSelection: () => call("orvex_clear_selection", null, [], []),
    palette: () => JSON.parse(call("orvex_palette_json", "string", [], [])),
    warningSentence: (code) => call("orvex_warning_sentence", "string", ["number"], [code]),
  };
}
