// The web build against the native orvex-run, byte for byte: the event lines, the .ovx file
// and the molfile of every example script and of every SMILES of the corpus.
// ORVEX_SITE: the built site (build-web/site); ORVEX_RUN: the native orvex-run.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { moduleFactory } from "./moduleLoader.mjs";

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const site = path.resolve(process.env.ORVEX_SITE ?? path.join(source, "build-web/site"));
const orvexRun = path.resolve(process.env.ORVEX_RUN ?? path.join(source, "build/orvex-run"));
const newModule = await moduleFactory(site);

// What every case writes after its own lines: both files the molecule can be saved as.
const saveBoth = ["dialog out.ovx", "cmd savelib", "dialog out.mol", "cmd savemol"];

// The molfile's second line carries the time it was written.
const withoutStamp = (bytes) => {
  if (bytes === null) return null;
  const lines = Buffer.from(bytes).toString("latin1").split("\n");
  lines.splice(1, 1);
  return lines.join("\n");
};

// pictures: orvex-run draws (its fonts measure, as the page's do); clouds: the meshes are
// loaded (orvex-run's default) or not ("--clouds none").
function runNative(lines, { pictures, clouds }) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "orvex-native-"));
  fs.writeFileSync(path.join(folder, "script.orvex"), lines.join("\n") + "\n");
  const args = ["--events", "events.txt", ...(pictures ? [] : ["--no-gl"]), ...(clouds ? [] : ["--clouds", "none"]),
    "script.orvex"];
  execFileSync(orvexRun, args, { cwd: folder, stdio: ["ignore", "ignore", "pipe"] });
  const read = (name) => (fs.existsSync(path.join(folder, name)) ? fs.readFileSync(path.join(folder, name)) : null);
  const out = { events: read("events.txt").toString("latin1"), ovx: read("out.ovx"), mol: withoutStamp(read("out.mol")) };
  fs.rmSync(folder, { recursive: true, force: true });
  return out;
}

async function runWeb(lines, { clouds }) {
  const orvex = await newModule();
  const fs = orvex.module.FS;
  // As orvex-run: the cloud meshes, when there, are there from the start.
  if (clouds) orvex.loadClouds();
  orvex.start(false);
  // The page has no PNG files; everything else runs as orvex-run runs it.
  for (const line of lines) if (!/^\s*png\s/.test(line)) orvex.scriptLine(line);
  const read = (name) => (fs.analyzePath("/" + name).exists ? fs.readFile("/" + name) : null);
  const events = orvex.eventsFrom(0).map((line) => line + "\n").join("");
  // What window.orvex.saveFile() and molfile() hand out is what the dialogs wrote.
  assert.deepEqual(orvex.exportBytes("savelib", "out.ovx"), read("out.ovx"), "saveFile()");
  assert.equal(withoutStamp(orvex.exportBytes("savemol", "out.mol")), withoutStamp(read("out.mol")), "molfile()");
  assert.equal(orvex.eventCount(), events.split("\n").length - 1, "the page's questions leave no event lines");
  return { events, ovx: read("out.ovx"), mol: withoutStamp(read("out.mol")) };
}

async function assertSame(lines, options) {
  const native = runNative(lines, options);
  const web = await runWeb(lines, options);
  assert.equal(web.events, native.events, "event lines");
  assert.ok(native.ovx !== null, "orvex-run saved an .ovx file");
  assert.deepEqual(web.ovx === null ? null : Buffer.from(web.ovx), native.ovx, ".ovx bytes");
  assert.equal(web.mol, native.mol, "molfile");
}

test("every example script gives the native events and files", async (t) => {
  const examples = fs.readdirSync(path.join(source, "examples")).filter((f) => f.endsWith(".orvex"));
  assert.ok(examples.length >= 8, "the examples are there");
  for (const name of examples) {
    await t.test(name, async () => {
      const lines = fs.readFileSync(path.join(source, "examples", name), "latin1").split("\n");
      await assertSame([...lines, ...saveBoth], { pictures: true, clouds: true });
    });
  }
});

test("every SMILES of the corpus gives the native events and files", async () => {
  const corpus = fs
    .readFileSync(path.join(source, "tests/exchange/smiles_corpus.txt"), "utf8")
    .split("\n")
    .filter((line) => line.trim() !== "" && !line.startsWith("#"))
    .map((line) => line.trim().split(/\s+/)[0]);
  assert.ok(corpus.length >= 200, "the corpus is there");
  const differing = [];
  for (const smiles of corpus) {
    try {
      await assertSame([`cmd setsmiles ${smiles}`, ...saveBoth], { pictures: false, clouds: false });
    } catch (e) {
      differing.push(`${smiles}: ${e.message.split("\n")[0]}`);
    }
  }
  assert.deepEqual(differing, []);
});

test("numbers in command arguments read as natively", async () => {
  // Each angle turns the view before the atoms' places are asked for, so a number read
  // differently shows in the reported places. Among them what the reader must refuse or
  // clamp: signs, blanks, hexadecimal, overflow, underflow, garbage after the number.
  const angles = ["0.5", "-1.25", "+0.75", "  2.5", "1e-3", "3.", ".5", "0x1.8p1", "0x", "1e400", "-1e400",
    "1e-400", "2.5e", "0.1abc", "inf", "nan", "", "x", "7.0000001", "1234567.125"];
  const differing = [];
  for (const angle of angles) {
    const lines = ["cmd setsmiles CC(O)N", "cmd fit", "frame", `cmd rotate x:${angle}`, `cmd rotate z:${angle}`, "frame",
      "cmd getatomkoords 1", "cmd getatomkoords 3"];
    try {
      await assertSame([...lines, ...saveBoth], { pictures: false, clouds: false });
    } catch (e) {
      differing.push(`${JSON.stringify(angle)}: ${e.message.split("\n")[0]}`);
    }
  }
  assert.deepEqual(differing, []);
});
