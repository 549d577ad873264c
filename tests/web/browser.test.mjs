// The page in headless Chromium, used as a person uses it: real pointer clicks on the atoms,
// the tool bar, the SMILES line, a file chosen to open, two fingers on the view, the back
// button, a reload without network; pictures held against orvex-run's.
// ORVEX_SITE: the built site; ORVEX_RUN: the native orvex-run (pictures through Mesa);
// ORVEX_PICTURES: where the screenshots go.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { launch, openPage, serve } from "./browserHarness.mjs";

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const site = path.resolve(process.env.ORVEX_SITE ?? path.join(source, "build-web/site"));
const orvexRun = path.resolve(process.env.ORVEX_RUN ?? path.join(source, "build/orvex-run"));
const pictures = path.resolve(process.env.ORVEX_PICTURES ?? path.join(site, "../pictures"));
fs.mkdirSync(pictures, { recursive: true });

// Share of a picture's pixels that may differ from the native picture by more than
// kChannelSlack in some channel. Measured over the examples (README, "In the browser"): at
// most 0.13 % of the pixels differ by more than 8 (the ammonium's labels, drawn by another
// rasteriser), 2.4 % by anything at all (edges and highlights rounded another way).
const kChannelSlack = 8;
const kPixelShare = 0.005;
// The view styles' pictures carry many more labels (every length, every charge): measured
// 0.06 % (clouds without labels) to 0.94 % (clouds with lengths).
const kStylePixelShare = 0.015;

let browser, server, url;
before(async () => {
  ({ server, url } = await serve(site));
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.close();
});

// The SMILES RDKit writes for a molfile, hydrogens kept apart from the count.
function rdkit(molfile) {
  const script = `
import sys
from rdkit import Chem
m = Chem.MolFromMolBlock(sys.stdin.read(), removeHs=False)
print(Chem.MolToSmiles(Chem.RemoveHs(m)), m.GetNumAtoms())`;
  const out = execFileSync("/usr/bin/python3", ["-c", script], { input: molfile }).toString().trim().split(" ");
  return { smiles: out[0], atoms: Number(out[1]) };
}

// Where the atom rests: the view may still be moving towards a new framing after an edit.
async function restingPosition(page, index) {
  let last = null;
  for (let tries = 0; tries < 100; tries++) {
    const p = await page.evaluate((i) => new Promise((resolve) =>
      requestAnimationFrame(() => resolve(window.orvex.atomScreenPosition(i)))), index);
    if (p && last && p.x === last.x && p.y === last.y) return p;
    last = p;
  }
  return last;
}

async function clickAtom(page, index) {
  const p = await restingPosition(page, index);
  assert.ok(p, `atom ${index} is on the screen`);
  await page.mouse.click(p.x, p.y);
}

const historyOf = (events) => events.filter((l) => l.startsWith("onHistory ")).at(-1);
// A molfile without its second line, which carries the minute it was written.
const withoutStamp = (molfile) => molfile.split("\n").filter((_, i) => i !== 1).join("\n");

test("ethanol built by clicks, undone and redone, checked by RDKit; nothing leaves the machine", async () => {
  const { context, page, requests, errors } = await openPage(browser, url);
  const view = await page.locator("#view").boundingBox();
  await page.mouse.click(view.x + view.width / 2, view.y + view.height / 2);  // the first carbon
  await clickAtom(page, 0);                                                    // the second
  await page.click('#elements button[data-code="7"]');
  await clickAtom(page, 1);                                                    // the oxygen
  await page.keyboard.press("h");
  await clickAtom(page, 2);
  for (let i = 0; i < 2; i++) await clickAtom(page, 1);
  for (let i = 0; i < 3; i++) await clickAtom(page, 0);
  const built = await page.evaluate(() => window.orvex.molfile());
  assert.deepEqual(rdkit(built), { smiles: "CCO", atoms: 9 });
  assert.equal(historyOf(await page.evaluate(() => window.orvex.events())), "onHistory 9 0 9");
  await page.screenshot({ path: path.join(pictures, "web-ethanol.png") });
  // A full carbon refuses another hydrogen: the status line says so in host/ui's sentence.
  await clickAtom(page, 0);
  assert.ok((await page.evaluate(() => window.orvex.events())).includes("onWarning 0"));
  const sentence = /case 0: return "([^"]+)"/.exec(fs.readFileSync(path.join(source, "host/ui/WarningText.cpp"), "utf8"))[1];
  assert.equal(await page.locator("#message").textContent(), sentence);

  await page.click('button[data-key="undo"]');
  await page.keyboard.press("Control+z");
  assert.equal(historyOf(await page.evaluate(() => window.orvex.events())), "onHistory 7 2 7");
  assert.equal(rdkit(await page.evaluate(() => window.orvex.molfile())).atoms, 7);
  await page.click('button[data-key="redo"]');
  await page.keyboard.press("Control+y");
  assert.equal(withoutStamp(await page.evaluate(() => window.orvex.molfile())), withoutStamp(built));
  assert.equal(await page.locator("#atoms").textContent(), "9 atoms");

  const ovx = await page.evaluate(() => Array.from(window.orvex.saveFile()));
  assert.equal(ovx.length % 68, 0, "whole 68-byte records");
  assert.ok(ovx.length >= 9 * 68);
  assert.deepEqual(errors, []);
  const foreign = requests.filter((r) => !r.startsWith(url));
  assert.deepEqual(foreign, [], "every request goes to the page's own server");
  await context.close();
});

test("a SMILES from the SMILES line; a molfile opened, saved, exported, one dropped, a refused file", async () => {
  const { context, page } = await openPage(browser, url);
  await page.fill("#smilesText", "c1ccncc1");
  await page.press("#smilesText", "Enter");
  const pyridine = await page.evaluate(() => window.orvex.molfile());
  assert.deepEqual(rdkit(pyridine), { smiles: "c1ccncc1", atoms: 11 });
  await page.fill("#smilesText", "CC(=O)Nc1ccc(O)cc1");
  await page.click('#smiles button[type="submit"]');
  assert.deepEqual(rdkit(await page.evaluate(() => window.orvex.molfile())), { smiles: "CC(=O)Nc1ccc(O)cc1", atoms: 20 });
  await page.click('button[data-key="labelNames"]');
  await page.mouse.move(0, 0);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.screenshot({ path: path.join(pictures, "web-page.png") });

  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "orvex-open-"));
  const acid = path.join(folder, "acetic.mol");
  const aceticMolfile = execFileSync("/usr/bin/python3", ["-c",
    "from rdkit import Chem; from rdkit.Chem import AllChem; m = Chem.AddHs(Chem.MolFromSmiles('CC(=O)O')); " +
    "AllChem.EmbedMolecule(m, randomSeed=1); print(Chem.MolToMolBlock(m))"]).toString();
  fs.writeFileSync(acid, aceticMolfile);
  // Opening replaces a modified molecule only once the user agrees.
  page.once("dialog", (d) => d.accept());
  await page.setInputFiles("#openFile", acid);
  await page.waitForFunction(() => document.title.startsWith("Orvex — acetic.mol"));
  assert.deepEqual(rdkit(await page.evaluate(() => window.orvex.molfile())), { smiles: "CC(=O)O", atoms: 8 });

  // Save and the exports are downloads of what the module wrote.
  const saved = page.waitForEvent("download");
  await page.click('button[data-key="save"]');
  const download = await saved;
  assert.equal(download.suggestedFilename(), "acetic.ovx");
  const ovx = fs.readFileSync(await download.path());
  assert.deepEqual([...ovx], await page.evaluate(() => Array.from(window.orvex.saveFile())));
  assert.ok(!(await page.title()).endsWith("*"), "saved: no unsaved mark");
  const exported = page.waitForEvent("download");
  await page.click('button[data-key="picture"]');
  const png = fs.readFileSync(await (await exported).path());
  assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], "a PNG file");
  const view = await page.locator("#view").boundingBox();
  assert.equal(png.readUInt32BE(16), Math.round(view.width), "the view's width");

  // A file dropped on the view opens as one chosen does.
  await page.evaluate(async (text) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([text], "dropped.mol"));
    document.getElementById("stage").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, execFileSync("/usr/bin/python3", ["-c",
    "from rdkit import Chem; from rdkit.Chem import AllChem; m = Chem.AddHs(Chem.MolFromSmiles('CN')); " +
    "AllChem.EmbedMolecule(m, randomSeed=1); print(Chem.MolToMolBlock(m))"]).toString());
  await page.waitForFunction(() => document.title.startsWith("Orvex — dropped.mol"));
  assert.equal(rdkit(await page.evaluate(() => window.orvex.molfile())).smiles, "CN");

  const broken = path.join(folder, "broken.ovx");
  fs.writeFileSync(broken, "not a molecule");
  await page.setInputFiles("#openFile", broken);
  await page.waitForFunction(() => document.getElementById("message").textContent.includes("could not be read"));
  assert.equal(rdkit(await page.evaluate(() => window.orvex.molfile())).smiles, "CN", "nothing was lost");
  fs.rmSync(folder, { recursive: true, force: true });
  await context.close();
});

test("one finger adds an atom, two fingers pinch the view smaller", async () => {
  const { context, page } = await openPage(browser, url, { hasTouch: true });
  const cdp = await context.newCDPSession(page);
  const view = await page.locator("#view").boundingBox();
  const cx = view.x + view.width / 2, cy = view.y + view.height / 2;
  const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", {
    type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
  await touch("touchStart", [[cx, cy]]);
  await touch("touchEnd", []);
  await page.evaluate(() => { window.orvex.command("addatom", "0:5"); window.orvex.command("fit"); });
  const apart = async () => page.evaluate(() => {
    const a = window.orvex.atomScreenPosition(0), b = window.orvex.atomScreenPosition(1);
    return Math.hypot(a.x - b.x, a.y - b.y);
  });
  assert.ok((await page.evaluate(() => window.orvex.events())).includes("onRootAdded 5"), "the tap placed a carbon");
  const before = await apart();
  await touch("touchStart", [[cx - 80, cy], [cx + 80, cy]]);
  // A frame for each step, as fingers move.
  for (let step = 1; step <= 4; step++) {
    await touch("touchMove", [[cx - 80 + 10 * step, cy], [cx + 80 - 10 * step, cy]]);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
  }
  await touch("touchEnd", []);
  const shrunk = (await apart()) / before;
  // The fingers went from 160 to 80 pixels apart.
  assert.ok(Math.abs(shrunk - 0.5) < 0.02, `atoms half as far apart, found ${shrunk}`);
  await context.close();
});

test("the back button asks before the molecule is lost; the page works offline once loaded", async () => {
  const { context, page } = await openPage(browser, url);
  await page.evaluate(() => window.orvex.command("setsmiles", "CCN"));
  let asked = "";
  page.once("dialog", (d) => { asked = d.message(); d.dismiss(); });
  await page.goBack();
  await page.waitForFunction(() => history.state?.orvex === "guard");
  assert.match(asked, /unsaved changes/);
  assert.equal(rdkit(await page.evaluate(() => window.orvex.molfile())).smiles, "CCN");

  await page.evaluate(() => navigator.serviceWorker.ready);
  await context.setOffline(true);
  page.on("dialog", (d) => d.accept());
  await page.reload();
  await page.evaluate(() => window.orvex.ready);
  await page.evaluate(() => window.orvex.command("setsmiles", "CO"));
  assert.equal(rdkit(await page.evaluate(() => window.orvex.molfile())).smiles, "CO");
  await context.close();
});

test("the wheel zooms over the view only, and a phone's screen folds the palette", async () => {
  const { context, page } = await openPage(browser, url);
  await page.evaluate(() => { window.orvex.command("setsmiles", "CC"); window.orvex.command("fit"); });
  const apart = async () => page.evaluate(() => {
    const a = window.orvex.atomScreenPosition(0), b = window.orvex.atomScreenPosition(1);
    return Math.hypot(a.x - b.x, a.y - b.y);
  });
  const before = await apart();
  const palette = await page.locator("#elements").boundingBox();
  await page.mouse.move(palette.x + 10, palette.y + 10);
  await page.mouse.wheel(0, -300);
  assert.equal(await apart(), before, "no zoom over the palette");
  const view = await page.locator("#view").boundingBox();
  await page.mouse.move(view.x + view.width / 2, view.y + view.height / 2);
  await page.mouse.wheel(0, -100);
  const grown = (await apart()) / before;
  assert.ok(Math.abs(grown - 1.15) < 0.02, `one notch zooms by 1.15, found ${grown}`);
  await context.close();

  const phone = await openPage(browser, url, { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  const width = await phone.page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(width <= 390, `nothing wider than the phone (${width} px)`);
  assert.equal(await phone.page.evaluate(() => document.getElementById("palette").open), false, "the palette is folded");
  const shown = await phone.page.locator("#view").boundingBox();
  assert.ok(shown.y + shown.height <= 844 && shown.height >= 400, `the view fills the screen (${JSON.stringify(shown)})`);
  await phone.page.screenshot({ path: path.join(pictures, "web-phone.png") });
  // A tap on the heading unfolds it, and an element can be chosen.
  await phone.page.tap("#palette summary");
  await phone.page.tap('#elements button[data-code="7"]');
  assert.match(await phone.page.locator("#chosen").textContent(), /Oxygen/);
  await phone.page.screenshot({ path: path.join(pictures, "web-phone-palette.png") });
  await phone.context.close();
});

test("the builder's aids: automatic hydrogens, measuring by picks, copy as SMILES, lengths in Å", async () => {
  const { context, page } = await openPage(browser, url);
  await page.click('button[data-key="autoHydrogens"]');
  const view = await page.locator("#view").boundingBox();
  await page.mouse.click(view.x + view.width / 2, view.y + view.height / 2);
  await clickAtom(page, 0);
  await page.keyboard.press("o");
  await clickAtom(page, 1);
  // Three clicks with hydrogens kept: ethanol.
  assert.deepEqual(rdkit(await page.evaluate(() => window.orvex.molfile())), { smiles: "CCO", atoms: 9 });

  // The carbons' indices, from the molfile's atom block (the atoms in index order).
  const molfile = await page.evaluate(() => window.orvex.molfile());
  const carbons = molfile.split("\n").slice(4, 13).map((l, i) => [l.trim().split(/\s+/)[3], i])
    .filter(([e]) => e === "C").map(([, i]) => i);
  assert.equal(carbons.length, 2);
  await page.click('button[data-key="modeSelect"]');
  for (const c of carbons) await clickAtom(page, c);
  await page.click('button[data-key="measure"]');
  const measured = (await page.evaluate(() => window.orvex.events())).filter((l) => l.startsWith("onMeasure ")).at(-1);
  assert.match(measured, new RegExp(`^onMeasure 1\\.5\\d* ${carbons.join(" ")}$`), "the C-C distance in Å");
  assert.match(await page.locator("#message").textContent(), /^Distance \d–\d: 1\.5\d\d Å$/);

  await page.click('button[data-key="copySmiles"]');
  const smiles = await page.inputValue("#smilesText");
  const canonical = execFileSync("/usr/bin/python3", ["-c",
    "import sys; from rdkit import Chem; print(Chem.MolToSmiles(Chem.MolFromSmiles(sys.argv[1])))", smiles]).toString().trim();
  assert.equal(canonical, "CCO", `the copied SMILES ${smiles} is ethanol`);

  for (let i = 0; i < 3; i++) await page.click('button[data-key="lengthUnit"]');
  assert.equal(await page.locator('button[data-key="lengthUnit"]').textContent(), "Å");
  await page.click('button[data-key="labelLengths"]');
  await page.mouse.move(0, 0);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.locator("#view").screenshot({ path: path.join(pictures, "web-lengths.png") });
  await context.close();
});

// ---- pictures ---------------------------------------------------------------------------------

function nativePictures(script) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "orvex-pictures-"));
  execFileSync(orvexRun, [script], { cwd: folder, stdio: ["ignore", "ignore", "pipe"] });
  return folder;
}

// Share of pixels that differ by more than the slack in some channel, counted in the page.
async function difference(page, a, b) {
  return page.evaluate(async ([a, b, slack]) => {
    const load = async (data) => {
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      const c = new OffscreenCanvas(image.width, image.height);
      const g = c.getContext("2d");
      g.drawImage(image, 0, 0);
      return g.getImageData(0, 0, image.width, image.height);
    };
    const [x, y] = [await load(a), await load(b)];
    if (x.width !== y.width || x.height !== y.height) return 1;
    let differing = 0;
    for (let i = 0; i < x.data.length; i += 4) {
      const d = Math.max(Math.abs(x.data[i] - y.data[i]), Math.abs(x.data[i + 1] - y.data[i + 1]),
        Math.abs(x.data[i + 2] - y.data[i + 2]));
      if (d > slack) differing++;
    }
    return differing / (x.width * y.height);
  }, [a.toString("base64"), b.toString("base64"), kChannelSlack]);
}

// Runs an orvex-run script in the page as the script sends it, and holds each picture it
// writes against orvex-run's; returns "NAME share" for each.
async function comparePictures(script, limit = kPixelShare) {
  const measured = [];
  const native = nativePictures(script);
  const { context, page } = await openPage(browser, url);
  // The view at orvex-run's default size, one device pixel a CSS pixel.
  await page.evaluate(() => Object.assign(document.getElementById("stage").style,
    { flex: "none", width: "574px", height: "423px", minHeight: "0" }));
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const rect = await page.locator("#view").boundingBox();
  let element = 5;
  // Commands between two frames go in one task, as the script sends them, so the page
  // draws no frame among them (a frame before a fit changes what the fit measures).
  let commands = [];
  const flush = async () => {
    await page.evaluate((list) => { for (const [n, a] of list) window.orvex.command(n, a); }, commands);
    commands = [];
  };
  for (const raw of fs.readFileSync(script, "utf8").split("\n")) {
    const [word, ...rest] = raw.trim().split(/\s+/);
    if (word === "" || word.startsWith("#")) continue;
    if (word === "cmd") {
      const name = rest[0], argument = raw.trim().slice(4 + name.length).replace(/^ /, "");
      commands.push([name, argument]);
      continue;
    }
    await flush();
    if (word === "frame") {
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    } else if (word === "move") {
      await page.mouse.move(rect.x + Number(rest[0]), rect.y + Number(rest[1]));
    } else if (word === "click") {
      const code = Number(rest[2]);
      if (code >= 0 && code !== element) {
        await page.evaluate((c) => document.querySelector(`#elements button[data-code="${c}"]`).click(), code);
        element = code;
      }
      await page.mouse.click(rect.x + Number(rest[0]), rect.y + Number(rest[1]));
    } else if (word === "png") {
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const shot = await page.locator("#view").screenshot();
      fs.writeFileSync(path.join(pictures, `web-${rest[0]}`), shot);
      const share = await difference(page, shot, fs.readFileSync(path.join(native, rest[0])));
      measured.push(`${rest[0]} ${(100 * share).toFixed(2)} %`);
      assert.ok(share <= limit, `${rest[0]}: ${(100 * share).toFixed(2)} % of the pixels differ`);
    }
  }
  await context.close();
  fs.rmSync(native, { recursive: true, force: true });
  return measured;
}

test("pictures of the examples match orvex-run's", async () => {
  const examples = fs.readdirSync(path.join(source, "examples")).filter((f) => f.endsWith(".orvex"));
  const measured = [];
  for (const name of examples) measured.push(...await comparePictures(path.join(source, "examples", name)));
  console.log(`pixels differing by more than ${kChannelSlack}: ${measured.join(", ")}`);
});

test("pictures of every view style and label match orvex-run's", async () => {
  // Wire frame and labels (window pixels, lines), space-filling, the clouds (blended, made in
  // the page), the polarity arrows, charges and lengths.
  const styles = [["wireframe", "drawnames"], ["fullmodel", "drawcharges"], ["showclouds", "drawlength"],
    ["showcloudsne", "notdrawlength"], ["showeffects", "drawcharges"], ["ballandstics", "drawlength"]];
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "orvex-styles-"));
  const measured = [];
  for (const [style, labels] of styles) {
    const script = path.join(folder, `${style}.orvex`);
    fs.writeFileSync(script, ["cmd setsmiles CC(=O)[O-]", `cmd ${style}`, `cmd ${labels}`, "cmd fit", "frame",
      `png style-${style}.png`].join("\n") + "\n");
    measured.push(...await comparePictures(script, kStylePixelShare));
  }
  fs.rmSync(folder, { recursive: true, force: true });
  console.log(`view styles, pixels differing by more than ${kChannelSlack}: ${measured.join(", ")}`);
});
