// Frame times of the WebGL device at 200 atoms in balls and sticks, with and without
// multisampling, against a replay of the same frame's WebGL calls (the floor: what the calls
// cost with no device in between). Each figure is the median of several runs of N frames,
// finished by a one-pixel read so the rasteriser's work is counted.
import { wrapModule } from "/orvex-core.js";

const FRAMES = 40, RUNS = 5;
const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];

// A branched alkane of 66 carbons: C66H134, 200 atoms.
export function branchedAlkane() {
  let smiles = "C";
  for (let carbons = 1; carbons < 66; ) {
    if (carbons + 2 <= 66 && carbons % 3 === 1) { smiles += "C(C)"; carbons += 2; } else { smiles += "C"; carbons += 1; }
  }
  return smiles;
}

function finish(gl) {
  gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
}

function timeFrames(draw, gl) {
  const runs = [];
  for (let r = 0; r < RUNS; r++) {
    finish(gl);
    const t0 = performance.now();
    for (let i = 0; i < FRAMES; i++) draw();
    finish(gl);
    runs.push((performance.now() - t0) / FRAMES);
  }
  return median(runs);
}

// The module hands WebGL its whole heap with an offset and a length: only that part is copied.
function copyArguments(args) {
  const out = args.slice();
  for (let i = 0; i < out.length; i++) {
    if (!ArrayBuffer.isView(out[i])) continue;
    if (typeof out[i + 1] === "number" && typeof out[i + 2] === "number" && out[i + 2] > 0) {
      out[i] = out[i].slice(out[i + 1], out[i + 1] + out[i + 2]);
      out[i + 1] = 0;
    } else if (typeof out[i + 1] === "number") {
      out[i] = out[i].slice(out[i + 1], out[i + 1] + (1 << 22));
      out[i + 1] = 0;
    } else {
      out[i] = out[i].slice();
    }
  }
  return out;
}

// Records every call on the context during one frame, with copies of the memory it reads.
function record(gl, drawFrame) {
  const calls = [];
  const originals = {};
  const proto = WebGL2RenderingContext.prototype;
  for (const name of Object.getOwnPropertyNames(proto)) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (typeof d.value !== "function" || name.startsWith("get") || name.startsWith("is") || name === "constructor") continue;
    originals[name] = gl[name];
    gl[name] = function (...args) {
      calls.push([name, copyArguments(args)]);
      return originals[name].apply(gl, args);
    };
  }
  drawFrame();
  for (const name of Object.keys(originals)) delete gl[name];
  return calls;
}

// The floor: the recorded frame less every state call that sets what is set already (the
// device re-sends uniforms and states per draw). Draws, uploads and attribute pointers stay.
function floorOf(calls) {
  const family = (name) => (name === "enable" || name === "disable" ? "cap" : name);
  const stateful = /^(enable|disable|useProgram|bindVertexArray|activeTexture|frontFace|cullFace|depthFunc|depthMask|blendFunc|blendFuncSeparate|colorMask|viewport|clearColor|clearDepth|bindBuffer|bindTexture|bindFramebuffer|uniform.*|vertexAttrib[1-4]f|enableVertexAttribArray|disableVertexAttribArray)$/;
  const current = new Map();
  const ids = new Map();
  const id = (x) => (typeof x === "object" && x !== null ? (ids.has(x) ? ids.get(x) : (ids.set(x, `#${ids.size}`), ids.get(x))) : String(x));
  const text = (a) => (ArrayBuffer.isView(a) ? Array.from(a).join(",") : id(a));
  const out = [];
  for (const call of calls) {
    const [name, args] = call;
    if (!stateful.test(name)) { out.push(call); continue; }
    const key = family(name) === "cap" || /^(bindBuffer|bindTexture|bindFramebuffer|vertexAttrib[1-4]f|enableVertexAttribArray|disableVertexAttribArray)$/.test(name)
      ? `${family(name)}:${id(args[0])}` : name.startsWith("uniform") ? `u:${id(args[0])}` : name;
    const value = `${name}(${args.map(text).join(";")})`;
    if (current.get(key) === value) continue;
    current.set(key, value);
    out.push(call);
  }
  return out;
}

function readAll(gl) {
  const pixels = new Uint8Array(gl.drawingBufferWidth * gl.drawingBufferHeight * 4);
  gl.readPixels(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  return pixels;
}

async function main() {
  const m = await window.createOrvexModule({ print() {}, printErr() {} });
  const orvex = wrapModule(m);
  orvex.start(true);
  orvex.resize(800, 600);
  // The context the module made on the canvas.
  const gl = document.getElementById("view").getContext("webgl2");
  const smiles = branchedAlkane();

  const setsmiles = [];
  for (let i = 0; i < 10; i++) {
    const t0 = performance.now();
    orvex.command("setsmiles", smiles);
    setsmiles.push(performance.now() - t0);
  }
  orvex.command("ballandstics");
  // The fit measures what the last frame showed.
  orvex.frame();
  orvex.command("fit");
  orvex.frame();
  const atoms = orvex.state().atoms;

  const result = { smiles, atoms, setsmilesMs: median(setsmiles), samples: orvex.samples(), renderer: gl.getParameter(gl.RENDERER) };
  for (const draft of [false, true]) {
    orvex.setDraft(draft);
    orvex.frame();
    const frameMs = timeFrames(() => orvex.frame(), gl);
    const calls = record(gl, () => orvex.frame());
    const floor = floorOf(calls);
    const replay = () => { for (const [name, args] of floor) gl[name](...args); };
    // The floor must draw the same picture, or its time means nothing.
    orvex.frame();
    const framePixels = readAll(gl);
    replay();
    const floorPixels = readAll(gl);
    let differing = 0, drawn = 0;
    for (let i = 0; i < framePixels.length; i += 4) {
      if (framePixels[i] !== floorPixels[i] || framePixels[i + 1] !== floorPixels[i + 1] || framePixels[i + 2] !== floorPixels[i + 2]) differing++;
      if (framePixels[i] !== framePixels[0] || framePixels[i + 1] !== framePixels[1] || framePixels[i + 2] !== framePixels[2]) drawn++;
    }
    const replayMs = timeFrames(replay, gl);
    result[draft ? "single" : "multisampled"] = { frameMs, replayMs, ratio: frameMs / replayMs, calls: calls.length,
      floorCalls: floor.length, floorDiffPx: differing, drawnPx: drawn };
  }
  window.benchResult = result;
}

window.benchDone = main();
