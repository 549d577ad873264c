// Loads the web build's module in node, compiled once and instantiated afresh per run, so every
// script starts on a new engine as every orvex-run process does.
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);

export async function moduleFactory(site) {
  // Each instance listens for the process's uncaught errors; many instances are expected here.
  process.setMaxListeners(0);
  const create = require(path.join(site, "orvex.js"));
  const { wrapModule } = await import(path.join(site, "orvex-core.js"));
  const compiled = await WebAssembly.compile(fs.readFileSync(path.join(site, "orvex.wasm")));
  return async () => {
    const m = await create({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance));
        return {};
      },
      print() {},
      printErr() {},
    });
    return wrapModule(m);
  };
}
