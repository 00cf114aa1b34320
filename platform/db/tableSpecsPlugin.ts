// Regenerates tableSpecs.gen.ts from schema/tables.json when the user interface is built
// or served, so the build never uses a description older than the data file. Tests do
// not regenerate it: they are what notices a stale file.
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import type { Plugin } from "vite";

const generator = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../tools/tables-gen.mjs");

export function tableSpecsPlugin(): Plugin {
  let mode = "production";
  return {
    name: "tessarind-table-specs",
    configResolved(config) {
      mode = config.mode;
    },
    async buildStart() {
      if (mode === "test") return;
      const { writeOutputs } = (await import(pathToFileURL(generator).href)) as {
        writeOutputs: (kinds: string[]) => string[];
      };
      for (const file of writeOutputs(["ts"])) this.info(`regenerated ${path.basename(file)}`);
    },
  };
}
