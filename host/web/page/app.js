// The page: the window's palette, tool bar, shortcuts and status line around the module's
// view, files opened from the machine and saved as downloads, and window.orvex for tests
// and scripts. Nothing is sent anywhere: the module runs here and files stay here.
import { wrapModule } from "./orvex-core.js";

const $ = (id) => document.getElementById(id);
const canvas = $("view");
const CLICK_SLOP = 3;    // pixels a press may move and still be a click, as in the window
const REST_MS = 200;     // a drag's drafts turn into a full frame once the pointer rests
const CLOUD_VIEWS = new Set(["showclouds", "showcloudsne", "showeffects"]);

let orvex = null;
let element = 5;
let clickMode = 1;
let addLinkOrder = 1;
let fileName = "";
let seenEvents = 0;
let dirty = true;
const buttons = new Map();

// ---- drawing -----------------------------------------------------------------------------

function deviceSize() {
  const rect = canvas.getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  return [Math.max(1, Math.round(rect.width * ratio)), Math.max(1, Math.round(rect.height * ratio))];
}

function drawNow() {
  const [w, h] = deviceSize();
  orvex.resize(w, h);
  orvex.frame();
  dirty = false;
}

function invalidate() {
  if (dirty) return;
  dirty = true;
  requestAnimationFrame(() => {
    if (dirty) drawNow();
  });
}

// ---- commands and what they tell -----------------------------------------------------------

let crossClouds = false;

function send(name, argument = "") {
  if (name === "crossclouds" || name === "nocrossclouds") crossClouds = name === "crossclouds";
  if (CLOUD_VIEWS.has(name) && !orvex.cloudsLoaded()) {
    // The meshes are made the first time they are wanted; the atoms already there then
    // choose theirs, as they do when the cloud kind changes.
    orvex.loadClouds();
    orvex.command(crossClouds ? "crossclouds" : "nocrossclouds");
  }
  // Undo, redo and the history question move along the history: no new step.
  const moves = HISTORY_MOVES.has(name);
  if (moves) orvex.setMoving(true);
  orvex.command(name, argument);
  if (moves) orvex.setMoving(false);
  afterCommand();
}

const HISTORY_MOVES = new Set(["undo", "redo", "gethistory"]);
const moving = (name) => send(name);

function afterCommand() {
  const lines = orvex.eventsFrom(seenEvents);
  seenEvents += lines.length;
  for (const line of lines) {
    const warning = /^onWarning (\d+)/.exec(line);
    if (warning) say(orvex.warningSentence(Number(warning[1])));
    const refused = /^onRefused (\S+) (.*)$/.exec(line);
    if (refused) say(`${refused[1]}: ${refused[2]}.`);
    const measured = /^onMeasure (\S+) (.*)$/.exec(line);
    if (measured) say(measureSentence(Number(measured[1]), measured[2].split(" ")));
    if (line.startsWith("onSmiles")) copySmiles(line.slice(9));
  }
  refresh();
  invalidate();
  return lines;
}

function say(text) {
  $("message").textContent = text;
}

function refresh() {
  const s = orvex.state();
  $("atoms").textContent = s.atoms === 1 ? "1 atom" : `${s.atoms} atoms`;
  buttons.get("undo").disabled = s.undo === 0;
  buttons.get("redo").disabled = s.redo === 0;
  const parts = [];
  if (s.linkOrder !== null) parts.push(`Selected link: ${["no link", "single", "double", "triple"][s.linkOrder]}`);
  if (s.charge !== null) parts.push(`Selected atom: ${s.charge}`);
  $("selection").textContent = parts.join("   ");
  document.title = `Orvex — ${fileName || "untitled"}${s.modified ? "*" : ""}`;
}

// ---- the tool bar ----------------------------------------------------------------------------

function press(group, key) {
  for (const [k, b] of buttons) if (b.dataset.group === group) b.setAttribute("aria-pressed", String(k === key));
}

function setClickMode(mode) {
  clickMode = mode;
  picked = [];
  press("click", ["modeSelect", "modeAdd", "modeDelete"][mode]);
  send(["selatomsmode", "addatomsmode", "delatomsmode"][mode]);
  if (mode === 1) {
    press("link", `link${addLinkOrder}`);
    send(linkCommand(addLinkOrder));
  } else {
    // Nothing pending: a click selects a link without changing it.
    press("link", null);
    send("setnolink");
  }
}

const linkCommand = (order) => ["setnolink", "setsinglelink", "setdoublelink", "settroublink"][order];

function setPendingLink(order) {
  if (clickMode === 1) addLinkOrder = order;
  press("link", `link${order}`);
  send(linkCommand(order));
}

function toggle(key, on, off, [onArgument, offArgument] = ["", ""]) {
  const b = buttons.get(key);
  const pressed = b.getAttribute("aria-pressed") !== "true";
  b.setAttribute("aria-pressed", String(pressed));
  send(pressed ? on : off, pressed ? onArgument : offArgument);
}

// ---- the builder's aids ------------------------------------------------------------------------

let newLinkOrder = 1;
function cycleNewLinkOrder() {
  newLinkOrder = newLinkOrder % 3 + 1;
  buttons.get("newLinks").textContent = `new ${newLinkOrder}`;
  send("newlinkorder", String(newLinkOrder));
}

const LENGTH_UNITS = [["default", "нм"], ["nm", "nm"], ["pm", "pm"], ["a", "Å"]];
let lengthUnit = 0;
function cycleLengthUnit() {
  lengthUnit = (lengthUnit + 1) % LENGTH_UNITS.length;
  buttons.get("lengthUnit").textContent = LENGTH_UNITS[lengthUnit][1];
  send("lengthunit", LENGTH_UNITS[lengthUnit][0]);
}

// Atoms picked by clicks in select mode, the last four, for measuring.
let picked = [];
function pickNearest(clientX, clientY) {
  const rect = canvas.getBoundingClientRect();
  const scale = canvas.width / rect.width;
  const x = (clientX - rect.left) * scale, y = (clientY - rect.top) * scale;
  let best = null;
  for (let i = 0; i < 1024; i++) {
    const p = orvex.atomPosition(i);
    if (!p) break;
    const d = Math.hypot(p.x - x, p.y - y);
    if (d < 24 * scale && (best === null || d < best.d)) best = { i, d };
  }
  if (best === null) return;
  picked = [...picked.filter((i) => i !== best.i), best.i].slice(-4);
  say(`Picked atoms ${picked.join(", ")}: Measure tells ${["", "", "their distance", "the angle", "the dihedral"][picked.length] || "nothing yet"}.`);
}

function measurePicked() {
  if (picked.length < 2) return say("Pick two to four atoms in select mode first, then measure.");
  send("measure", picked.join(" "));
}

function measureSentence(value, atoms) {
  const kind = atoms.length === 2 ? "Distance" : atoms.length === 3 ? "Angle" : "Dihedral";
  const unit = atoms.length === 2 ? " Å" : "°";
  return `${kind} ${atoms.join("–")}: ${value.toFixed(atoms.length === 2 ? 3 : 1)}${unit}`;
}

function copySmiles(text) {
  $("smilesText").value = text;
  navigator.clipboard?.writeText(text).then(() => say(`Copied ${text || "an empty molecule"} as SMILES.`),
    () => say(`SMILES: ${text} (in the SMILES line; the clipboard was not available)`));
}

function fit() {
  // The fit measures the molecule as the last frame showed it: a frame of what is there now.
  drawNow();
  orvex.setZoom(1);
  send("fit");
}

// [key, label, tooltip, shortcut, action, group (pressed one of a kind)]
const TOOLS = [
  [
    ["new", "+", "New molecule", "Ctrl+N", () => newMolecule()],
    ["open", "Open", "Open an .ovx, .mol, .sdf or XML file", "Ctrl+O", () => $("openFile").click()],
    ["save", "↓", "Save as an .ovx file (download)", "Ctrl+S", () => save()],
    ["molfile", "Mol", "Export a molfile (download)", "", () => exportMolfile()],
    ["picture", "PNG", "Export a picture of the view (download)", "Ctrl+E", () => exportPicture()],
  ],
  [
    ["undo", "↶", "Undo", "Ctrl+Z", () => moving("undo")],
    ["redo", "↷", "Redo", "Ctrl+Shift+Z", () => moving("redo")],
  ],
  [
    ["modeAdd", "+C", "Add mode: a click adds the chosen element to the atom under the pointer", "A", () => setClickMode(1), "click"],
    ["modeSelect", "↖", "Select mode: a click selects an atom or a link", "S", () => setClickMode(0), "click"],
    ["modeDelete", "✕", "Delete mode: deletes the selection, then a click deletes what is under the pointer", "D", () => setClickMode(2), "click"],
  ],
  [
    ["dragRotate", "⟳", "A drag turns the molecule", "R", () => { press("drag", "dragRotate"); send("rtnmode"); }, "drag"],
    ["dragMove", "✥", "A drag moves the molecule", "M", () => { press("drag", "dragMove"); send("trnmode"); }, "drag"],
    ["dragScale", "⤢", "A drag makes the molecule larger or smaller", "Z", () => { press("drag", "dragScale"); send("sclmode"); }, "drag"],
    ["dragTurnBranch", "↻—", "Select an atom, then a drag turns its branch about its link", "T", () => { press("drag", "dragTurnBranch"); send("bondrtn"); }, "drag"],
  ],
  [0, 1, 2, 3].map((order) => [`link${order}`, ["·", "—", "=", "≡"][order],
    `${["No link", "Single link", "Double link", "Triple link"][order]} for the next atom, or for the selected link`,
    `Alt+${order}`, () => setPendingLink(order), "link"]),
  [
    ["ringNone", "○̸", "The next addition is a single atom", "Ctrl+0", () => { press("ring", "ringNone"); send("nocycle"); }, "ring"],
    ...[3, 4, 5, 6].map((n) => [`ring${n}`, `${n}○`, `The next addition builds a ring of ${n} atoms`, `Ctrl+${n}`,
      () => { press("ring", `ring${n}`); send(`cycle${n}`); }, "ring"]),
  ],
  [
    ["chargeMinus", "−", "Lower the selected atoms' charge by one; while charge labels show, a click lowers an atom's", "-", () => { press("charge", "chargeMinus"); send("setminuscharge"); }, "charge"],
    ["chargeNeutral", "±0", "Charge mode off: clicks select atoms again", "=", () => { press("charge", "chargeNeutral"); send("setnocharge"); }, "charge"],
    ["chargePlus", "+1", "Raise the selected atoms' charge by one; while charge labels show, a click raises an atom's", "+", () => { press("charge", "chargePlus"); send("setpluscharge"); }, "charge"],
    ["changeToC", "→C", "Make carbon of the selected atoms", "Ctrl+Shift+C", () => send("uselect", "5")],
    ["changeToN", "→N", "Make nitrogen of the selected atoms", "Ctrl+Shift+N", () => send("uselect", "6")],
    ["changeToO", "→O", "Make oxygen of the selected atoms", "Ctrl+Shift+O", () => send("uselect", "7")],
  ],
  [
    ["styleWireframe", "Wire", "Wire frame", "F5", "wireframe"],
    ["styleBallsAndSticks", "Balls", "Balls and sticks", "F6", "ballandstics"],
    ["styleSpaceFilling", "Fill", "Space-filling", "F7", "fullmodel"],
    ["styleClouds", "Cloud", "Electron clouds", "F8", "showclouds"],
    ["styleCloudsNoLobes", "Cloud−", "Clouds without side lobes", "F9", "showcloudsne"],
    ["styleEffects", "δ±", "Polarity and electron shifts", "F10", "showeffects"],
  ].map(([key, label, tip, shortcut, command]) => [key, label, tip, shortcut, () => { press("style", key); send(command); }, "style"]),
  [
    ["labelNames", "Ab", "Show names", "", () => toggle("labelNames", "drawnames", "notdrawnames")],
    ["labelCharges", "q±", "Show charges", "", () => toggle("labelCharges", "drawcharges", "notdrawcharges")],
    ["labelLengths", "Å", "Show lengths", "", () => toggle("labelLengths", "drawlength", "notdrawlength")],
    ["crossClouds", "✕○", "Two atomic clouds per link instead of one combined cloud", "", () => toggle("crossClouds", "crossclouds", "nocrossclouds")],
  ],
  [
    ["addHydrogens", "+H", "Fill every atom's free valence with hydrogens", "", () => send("addhydrogens")],
    ["removeHydrogens", "−H", "Delete the plain hydrogens of every atom", "", () => send("removehydrogens")],
    ["autoHydrogens", "H auto", "Every edit keeps the atoms it touches saturated with hydrogens", "", () => toggle("autoHydrogens", "autohydrogens", "autohydrogens", ["1", "0"])],
    ["newLinks", "new 1", "The order of the link the next additions make (1, 2, 3)", "", () => cycleNewLinkOrder()],
    ["lengthUnit", "нм", "The unit of the length labels", "", () => cycleLengthUnit()],
    ["measure", "⊾", "Measure the atoms picked in select mode: 2 a distance, 3 an angle, 4 a dihedral", "", () => measurePicked()],
    ["copySmiles", "SMILES⧉", "Copy the molecule as SMILES", "", () => send("getsmiles")],
  ],
  [
    ["fit", "Fit", "Fit the molecule to the view", "F", () => fit()],
    ["optimize", "✓", "Spread the branches out as far as they go (forgets hand-turned links)", "Ctrl+Shift+M", () => send("optimize")],
    ["freeze", "❄", "Stop pointer editing (clicks and drags do nothing to the molecule)", "Ctrl+Shift+F", () => toggle("freeze", "freeze", "unfreeze")],
    ["deselect", "Esc", "Un-select every atom and link", "Escape", () => { send("deselectall"); orvex.clearSelection(); refresh(); }],
  ],
];

const shortcuts = new Map();

function buildToolbar() {
  const bar = $("toolbar");
  for (const group of TOOLS) {
    const box = document.createElement("div");
    box.className = "group";
    for (const [key, label, tip, shortcut, action, kind] of group) {
      const b = document.createElement("button");
      b.type = "button";
      b.textContent = label;
      b.title = shortcut ? `${tip} (${shortcut})` : tip;
      b.setAttribute("aria-label", tip);
      b.dataset.key = key;
      if (kind) b.dataset.group = kind;
      if (kind || ["labelNames", "labelCharges", "labelLengths", "crossClouds", "freeze", "autoHydrogens"].includes(key))
        b.setAttribute("aria-pressed", "false");
      b.addEventListener("click", () => { action(); canvas.focus(); });
      box.append(b);
      buttons.set(key, b);
      if (shortcut) shortcuts.set(shortcut, action);
    }
    bar.append(box);
  }
  // The redo's second key, as in the window.
  shortcuts.set("Ctrl+Y", () => moving("redo"));
}

function keyName(e) {
  let key = e.key.length === 1 ? e.key.toUpperCase() : e.key;
  if (e.code.startsWith("Digit") && (e.altKey || e.ctrlKey)) key = e.code.slice(5);
  // Typed with or without Shift; with Ctrl they stay the browser's zoom keys.
  if ((key === "+" || key === "-" || key === "=") && !e.ctrlKey && !e.metaKey && !e.altKey) return key;
  return `${e.ctrlKey || e.metaKey ? "Ctrl+" : ""}${e.shiftKey ? "Shift+" : ""}${e.altKey ? "Alt+" : ""}${key}`;
}

function onKey(e) {
  if (e.target instanceof HTMLInputElement) return;
  const name = keyName(e);
  const elementKey = { H: 0, C: 5, N: 6, O: 7 }[name];
  if (elementKey !== undefined) {
    chooseElement(elementKey);
  } else if (shortcuts.has(name)) {
    shortcuts.get(name)();
  } else {
    return;
  }
  e.preventDefault();
}

// ---- the palette -----------------------------------------------------------------------------

function buildPalette() {
  const grid = $("elements");
  for (const entry of orvex.palette()) {
    const b = document.createElement("button");
    b.type = "button";
    b.textContent = entry.symbol || "·";
    b.title = entry.title;
    b.setAttribute("aria-label", entry.title);
    b.dataset.code = entry.code;
    b.style.background = entry.colour;
    b.style.gridRow = entry.row + 1;
    b.style.gridColumn = entry.column + 1;
    b.addEventListener("click", () => chooseElement(entry.code));
    grid.append(b);
  }
  window.orvexPaletteEntries = orvex.palette();
}

function chooseElement(code) {
  element = code;
  for (const b of $("elements").children) b.setAttribute("aria-pressed", String(Number(b.dataset.code) === code));
  const entry = window.orvexPaletteEntries.find((e) => e.code === code);
  $("chosen").textContent = entry ? `— ${entry.name}` : "";
  if (clickMode !== 1) setClickMode(1);
}

// ---- the pointer -----------------------------------------------------------------------------

function devicePoint(e) {
  const rect = canvas.getBoundingClientRect();
  return [Math.round((e.clientX - rect.left) * (canvas.width / rect.width)),
    Math.round((e.clientY - rect.top) * (canvas.height / rect.height))];
}

const touches = new Map();  // pointer id → client position, while two fingers pinch
let press0 = null;          // the pressed pointer: { id, x, y, dragged }
let pinch = null;           // { distance, zoom }
let restTimer = 0;

function setDraft(draft) {
  orvex.setDraft(draft);
  clearTimeout(restTimer);
  if (draft) restTimer = setTimeout(() => { orvex.setDraft(false); invalidate(); }, REST_MS);
}

function distance() {
  const [a, b] = [...touches.values()];
  return Math.hypot(a.x - b.x, a.y - b.y);
}

function onPointerDown(e) {
  if (e.pointerType === "mouse" && e.button !== 0) return;
  canvas.setPointerCapture(e.pointerId);
  if (e.pointerType === "touch") touches.set(e.pointerId, { x: e.clientX, y: e.clientY });
  if (touches.size === 2) {
    // A second finger: whatever the first began becomes a pinch.
    if (press0) { orvex.pointerUp(); afterCommand(); press0 = null; }
    pinch = { distance: Math.max(1, distance()), zoom: orvex.zoom() };
    return;
  }
  if (touches.size > 2 || press0) return;
  const [x, y] = devicePoint(e);
  press0 = { id: e.pointerId, x: e.clientX, y: e.clientY, dragged: false };
  orvex.pointerMove(x, y);
  drawNow();  // what lies under the pointer is found by the frame
  orvex.pointerDown(x, y);
  afterCommand();
  e.preventDefault();
}

function onPointerMove(e) {
  if (touches.has(e.pointerId)) touches.set(e.pointerId, { x: e.clientX, y: e.clientY });
  if (pinch) {
    if (touches.size === 2) {
      orvex.setZoom(pinch.zoom * distance() / pinch.distance);
      setDraft(true);
      invalidate();
    }
    return;
  }
  if (press0 && e.pointerId !== press0.id) return;
  if (press0 && !press0.dragged && Math.abs(e.clientX - press0.x) + Math.abs(e.clientY - press0.y) > CLICK_SLOP)
    press0.dragged = true;
  if (press0 && press0.dragged) setDraft(true);
  const [x, y] = devicePoint(e);
  orvex.pointerMove(x, y);
  afterCommand();
}

function onPointerUp(e) {
  if (pinch && touches.size === 2) {
    // The lift's own place counts: moves just before it may have been merged into it.
    touches.set(e.pointerId, { x: e.clientX, y: e.clientY });
    orvex.setZoom(pinch.zoom * distance() / pinch.distance);
  }
  touches.delete(e.pointerId);
  if (pinch) {
    if (touches.size < 2) pinch = null;
    setDraft(false);
    invalidate();
    return;
  }
  if (!press0 || e.pointerId !== press0.id) return;
  const clicked = !press0.dragged && e.type === "pointerup";
  press0 = null;
  if (clicked && clickMode === 0) pickNearest(e.clientX, e.clientY);
  if (clicked) orvex.command("selectedatom", String(element));
  orvex.pointerUp();
  setDraft(false);
  afterCommand();
}

function onWheel(e) {
  // Only over the view: elsewhere the page scrolls as usual.
  e.preventDefault();
  const steps = -e.deltaY / (e.deltaMode === 1 ? 3 : 100);
  if (steps === 0) return;
  orvex.setZoom(orvex.zoom() * Math.pow(1.15, steps));
  invalidate();
}

// ---- files -----------------------------------------------------------------------------------

function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

const baseName = () => (fileName || "molecule").replace(/\.[^.]*$/, "");

function save() {
  const bytes = orvex.exportBytes("savelib", `${baseName()}.ovx`);
  if (bytes === null) return say("The molecule could not be saved.");
  download(bytes, `${baseName()}.ovx`, "application/octet-stream");
  orvex.setModified(false);
  fileName = `${baseName()}.ovx`;
  refresh();
  say(`Saved ${fileName}.`);
}

function exportMolfile() {
  const bytes = orvex.exportBytes("savemol", `${baseName()}.mol`);
  if (bytes === null) return say("The molfile could not be written.");
  download(bytes, `${baseName()}.mol`, "chemical/x-mdl-molfile");
  say(`Exported ${baseName()}.mol.`);
}

function exportPicture() {
  drawNow();
  const picture = orvex.pixels();
  if (!picture) return say("There is no picture to export.");
  const c = document.createElement("canvas");
  c.width = picture.width;
  c.height = picture.height;
  c.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(picture.data), picture.width, picture.height), 0, 0);
  c.toBlob((blob) => download(blob, `${baseName()}.png`, "image/png"), "image/png");
  say(`Exported ${baseName()}.png.`);
}

function confirmDiscard(what) {
  return !orvex.state().modified || window.confirm(`The molecule has unsaved changes. Discard them and ${what}?`);
}

function newMolecule() {
  if (!confirmDiscard("start a new molecule")) return;
  if (orvex.state().atoms > 0 || orvex.atomPosition(0)) send("deleteatom", "0");
  moving("gethistory");  // the deletion ran silent
  orvex.setZoom(1);
  orvex.setModified(false);
  orvex.clearSelection();
  fileName = "";
  refresh();
  say("New molecule.");
}

// Opens a file the user chose or dropped; the plug-in reads it from the module's memory.
async function openFile(file) {
  if (!file || !confirmDiscard("open another molecule")) return;
  const extension = (file.name.split(".").pop() || "").toLowerCase();
  const before = seenEvents;
  if (extension === "xml") {
    send("setxml", await file.text());
  } else {
    const path = `/files/${file.name.replace(/[^\w.-]/g, "_")}`;
    const fs = orvex.module.FS;
    if (!fs.analyzePath("/files").exists) fs.mkdir("/files");
    fs.writeFile(path, new Uint8Array(await file.arrayBuffer()));
    orvex.answerDialog(path);
    send(extension === "mol" || extension === "sdf" ? "loadmol" : "loadlib");
    fs.unlink(path);
  }
  const lines = orvex.eventsFrom(before);
  if (lines.some((l) => /^onWarning 6\b/.test(l))) return;  // its sentence is shown already
  fileName = file.name;
  orvex.setModified(false);
  orvex.clearSelection();
  fit();
  refresh();
  say(`Opened ${fileName}.`);
}

function watchDrops() {
  const stage = $("stage");
  stage.addEventListener("dragover", (e) => { e.preventDefault(); stage.classList.add("dropping"); });
  stage.addEventListener("dragleave", () => stage.classList.remove("dropping"));
  stage.addEventListener("drop", (e) => {
    e.preventDefault();
    stage.classList.remove("dropping");
    openFile(e.dataTransfer.files[0]);
  });
  $("openFile").addEventListener("change", (e) => {
    openFile(e.target.files[0]);
    e.target.value = "";
  });
}

// ---- leaving the page ------------------------------------------------------------------------

function guardLeaving() {
  window.addEventListener("beforeunload", (e) => {
    if (orvex && orvex.state().modified) { e.preventDefault(); e.returnValue = ""; }
  });
  // The back button first pops a state of the page's own, where the page can ask.
  history.replaceState({ orvex: "base" }, "");
  history.pushState({ orvex: "guard" }, "");
  window.addEventListener("popstate", () => {
    if (confirmDiscard("leave the page")) {
      history.back();
    } else {
      history.pushState({ orvex: "guard" }, "");
    }
  });
}

// ---- start -----------------------------------------------------------------------------------

async function start() {
  const m = await window.createOrvexModule({ print() {}, printErr: (t) => console.warn(t) });
  orvex = wrapModule(m);
  try {
    orvex.start(true);
  } catch (e) {
    say(`Orvex cannot draw here: ${e.message}`);
    throw e;
  }
  buildToolbar();
  buildPalette();
  // On a phone the palette starts folded; its heading opens it.
  if (window.matchMedia("(max-width: 700px)").matches) $("palette").open = false;
  // A new page, as a new window: add mode, carbon, single links, balls and sticks, drags rotate.
  chooseElement(5);
  send("ballandstics");
  press("style", "styleBallsAndSticks");
  send("rtnmode");
  press("drag", "dragRotate");
  press("ring", "ringNone");
  press("charge", "chargeNeutral");
  setClickMode(1);
  seenEvents = orvex.eventCount();
  canvas.addEventListener("pointerdown", onPointerDown);
  canvas.addEventListener("pointermove", onPointerMove);
  canvas.addEventListener("pointerup", onPointerUp);
  canvas.addEventListener("pointercancel", onPointerUp);
  canvas.addEventListener("wheel", onWheel, { passive: false });
  window.addEventListener("keydown", onKey);
  // The viewport follows the view at once: a fit asked for next measures the new size.
  new ResizeObserver(() => { orvex.resize(...deviceSize()); invalidate(); }).observe(canvas);
  $("smiles").addEventListener("submit", (e) => {
    e.preventDefault();
    const text = $("smilesText").value.trim();
    if (!text) return;
    const before = seenEvents;
    send("setsmiles", text);
    if (!orvex.eventsFrom(before).some((l) => /^onWarning/.test(l))) {
      fit();
      say(`Built ${text}.`);
    }
  });
  watchDrops();
  guardLeaving();
  drawNow();
  refresh();
  say("Click in the view to place a carbon; pick elements on the left.");
  if ("serviceWorker" in navigator && location.protocol.startsWith("http"))
    navigator.serviceWorker.register("sw.js").catch(() => {});
}

const ready = start();

// For tests and scripts: the same commands and events as orvex-run's.
window.orvex = {
  ready,
  command(name, argument = "") {
    send(String(name), argument === undefined || argument === null ? "" : String(argument));
  },
  events: () => orvex.eventsFrom(0),
  // The atom's centre in page coordinates (CSS pixels from the document's top-left), or null.
  atomScreenPosition(index) {
    drawNow();  // the places are those of the last frame
    const p = orvex.atomPosition(index);
    if (!p) return null;
    const rect = canvas.getBoundingClientRect();
    return { x: rect.left + window.scrollX + p.x * rect.width / canvas.width,
      y: rect.top + window.scrollY + p.y * rect.height / canvas.height };
  },
  molfile() {
    const bytes = orvex.exportBytes("savemol", `${baseName()}.mol`);
    return bytes === null ? null : new TextDecoder("latin1").decode(bytes);
  },
  saveFile: () => orvex.exportBytes("savelib", `${baseName()}.ovx`),
};
