// The page's budgets in headless Chromium on 127.0.0.1: bytes transferred (and gzipped),
// ready after load, "setsmiles" of a 200-atom branched alkane, frame times at 200 atoms with
// and without multisampling against a WebGL replay of the same frame.
//   node bench/web/budgets.mjs [SITE]      (SITE: build-web/site)
// Prints figures; asserts nothing.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const { launch } = await import(path.join(here, "../../tests/web/browserHarness.mjs"));
const site = path.resolve(process.argv[2] ?? path.join(here, "../../build-web/site"));
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript", ".css": "text/css",
  ".wasm": "application/wasm", ".svg": "image/svg+xml", ".webmanifest": "application/manifest+json" };

const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
  const file = name.startsWith("/bench/") ? path.join(here, name.slice(7)) : path.join(site, name === "/" ? "index.html" : name);
  if (!fs.existsSync(file)) { response.writeHead(404); return response.end(); }
  response.writeHead(200, { "content-type": TYPES[path.extname(file)] ?? "application/octet-stream" });
  fs.createReadStream(file).pipe(response);
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await launch();
const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];

// Transfer and ready: a fresh context each time, so nothing comes from a cache.
const readies = [];
let transfer = null;
for (let run = 0; run < 7; run++) {
  const context = await browser.newContext({ serviceWorkers: "block" });
  const page = await context.newPage();
  const files = new Set();
  page.on("requestfinished", (r) => files.add(new URL(r.url()).pathname));
  await page.goto(url);
  readies.push(await page.evaluate(async () => { await window.orvex.ready; return performance.now(); }));
  if (transfer === null) {
    transfer = { files: [...files].sort(), bytes: 0, gzip: 0 };
    for (const f of transfer.files) {
      const bytes = fs.readFileSync(path.join(site, f === "/" ? "index.html" : f));
      transfer.bytes += bytes.length;
      transfer.gzip += zlib.gzipSync(bytes, { level: 9 }).length;
    }
  }
  await context.close();
}

const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
const page = await context.newPage();
await page.goto(url + "bench/frames.html");
await page.evaluate(() => window.benchDone);
const frames = await page.evaluate(() => window.benchResult);
if (process.env.BENCH_SHOT) await page.screenshot({ path: process.env.BENCH_SHOT });
await browser.close();
server.close();

// Everything the site holds, service worker and manifest included: the most a visit can fetch.
let siteBytes = 0, siteGzip = 0;
for (const f of fs.readdirSync(site)) {
  const bytes = fs.readFileSync(path.join(site, f));
  siteBytes += bytes.length;
  siteGzip += zlib.gzipSync(bytes, { level: 9 }).length;
}
const ms = (x) => `${x.toFixed(2)} ms`;
console.log(`transfer: ${transfer.files.length} files, ${transfer.bytes} bytes, ${transfer.gzip} bytes gzip -9 (${transfer.files.join(" ")})`);
console.log(`the whole site: ${siteBytes} bytes, ${siteGzip} bytes gzip -9`);
console.log(`ready after load: median ${ms(median(readies))} of ${readies.length} (${readies.map((r) => r.toFixed(0)).join(", ")})`);
console.log(`setsmiles of ${frames.atoms} atoms: median ${ms(frames.setsmilesMs)}`);
console.log(`renderer: ${frames.renderer}, ${frames.samples} samples`);
for (const kind of ["multisampled", "single"]) {
  const f = frames[kind];
  console.log(`frame at ${frames.atoms} atoms, ${kind}: ${ms(f.frameMs)} (${f.calls} WebGL calls); floor replay ` +
    `(${f.floorCalls} calls, ${f.floorDiffPx} of the ${f.drawnPx} molecule pixels differ) ${ms(f.replayMs)}; ratio ${f.ratio.toFixed(3)}`);
}
