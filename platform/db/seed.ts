// The data directory a new store starts from, made by the user interface's build: the
// engine's own initialisation and the schema scripts take seconds in a browser, so the
// build runs them once and ships the result. Runs in Node, from vite.config.ts.
import { PGlite } from "@electric-sql/pglite";
import { createHash } from "node:crypto";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { runnerImport, type Plugin } from "vite";
import { engineStartParams, seedInitdbParams, seedSettings } from "./engineOptions.ts";

type SchemaStep = typeof import("./migrate") & typeof import("./schemaScripts");

/**
 * The schema scripts and the schema step as the build sees them now: loaded afresh rather
 * than bundled into the build's configuration, so a table description that the build has
 * just regenerated cannot leave a data directory made from the previous one.
 */
async function loadSchemaStep(): Promise<SchemaStep> {
  const dir = path.dirname(fileURLToPath(import.meta.url));
  const load = async (file: string) =>
    (await runnerImport<object>(path.join(dir, file), { configFile: false, logLevel: "error", root: dir })).module;
  return { ...(await load("migrate.ts")), ...(await load("schemaScripts.ts")) } as SchemaStep;
}

export const seedModuleId = "virtual:store-seed";
const resolvedId = "\0" + seedModuleId;
const devPath = "/@store-seed/store-seed.tar.gz";

/** Makes the data directory: a gzipped tarball the engine loads on a new store's first open. */
export async function makeSeed({ applySchemaScripts, migrationScripts }: SchemaStep): Promise<Uint8Array> {
  const settings = Object.entries(seedSettings).flatMap(([name, value]) => ["-c", `${name}=${value}`]);
  const pg = await PGlite.create({
    initDbStartParams: [...seedInitdbParams],
    startParams: [...engineStartParams, ...settings],
  });
  try {
    await applySchemaScripts(pg, migrationScripts);
    // The store only ever uses its one database; the templates would be loaded into memory
    // and flushed to storage with every store for nothing.
    await pg.exec(`UPDATE pg_database SET datistemplate = false WHERE datname IN ('template0', 'template1')`);
    await pg.exec("DROP DATABASE template0");
    await pg.exec("DROP DATABASE template1");
    for (const [name, value] of Object.entries(seedSettings)) await pg.exec(`ALTER SYSTEM SET ${name} = '${value}'`);
    const file = await pg.dumpDataDir("gzip");
    return new Uint8Array(await file.arrayBuffer());
  } finally {
    await pg.close();
  }
}

/** What the data directory depends on: a change to any of it makes a new one. */
export function seedKey(migrationScripts: readonly string[]): string {
  const main = createRequire(import.meta.url).resolve("@electric-sql/pglite");
  const engine = (
    JSON.parse(fs.readFileSync(path.join(path.dirname(main), "../package.json"), "utf8")) as {
      version: string;
    }
  ).version;
  return createHash("sha256")
    .update(JSON.stringify({ engine, migrationScripts, engineStartParams, seedInitdbParams, seedSettings }))
    .digest("hex")
    .slice(0, 16);
}

/** The data directory for the current schema scripts, made once and kept in `cacheDir`. */
export async function seedFor(cacheDir: string): Promise<Uint8Array> {
  const step = await loadSchemaStep();
  const file = path.join(cacheDir, `store-seed-${seedKey(step.migrationScripts)}.tar.gz`);
  if (fs.existsSync(file)) return new Uint8Array(fs.readFileSync(file));
  const bytes = await makeSeed(step);
  fs.mkdirSync(cacheDir, { recursive: true });
  for (const old of fs.readdirSync(cacheDir)) fs.rmSync(path.join(cacheDir, old), { force: true });
  fs.writeFileSync(file, bytes);
  return bytes;
}

/**
 * `import seedUrl from "virtual:store-seed"`: the address of the data directory, shipped
 * as an asset of the build. Tests get an empty address and never make one.
 */
export function storeSeedPlugin(): Plugin {
  let command: "build" | "serve" = "build";
  let mode = "production";
  let cacheDir = "";
  return {
    name: "tessarind-store-seed",
    configResolved(config) {
      command = config.command;
      mode = config.mode;
      cacheDir = path.join(config.root, "node_modules/.cache/tessarind-store-seed");
    },
    resolveId(id) {
      return id === seedModuleId ? resolvedId : undefined;
    },
    async load(id) {
      if (id !== resolvedId) return undefined;
      if (mode === "test") return `export default "";`;
      if (command === "serve") return `export default ${JSON.stringify(devPath)};`;
      const ref = this.emitFile({ type: "asset", name: "store-seed.tar.gz", source: await seedFor(cacheDir) });
      return `export default import.meta.ROLLUP_FILE_URL_${ref};`;
    },
    configureServer(server) {
      server.middlewares.use(devPath, (_req, res, next) => {
        seedFor(cacheDir).then((bytes) => {
          res.setHeader("Content-Type", "application/gzip");
          res.end(bytes);
        }, next);
      });
    },
  };
}
