// A schema-complete store in memory for tests that run the engine in Node.
import { PGlite } from "@electric-sql/pglite";
import { applySchemaScripts } from "./migrate";
import { migrationScripts } from "./schemaScripts";
import { mirroredTables } from "./schema";
import { installStoreParsers } from "./types";

export async function createTestStore(): Promise<PGlite> {
  const pg = await PGlite.create();
  installStoreParsers(pg);
  await applySchemaScripts(pg, migrationScripts);
  return pg;
}

export async function emptyStore(pg: PGlite) {
  await pg.exec(`TRUNCATE ${[...mirroredTables.map((t) => `"${t.name}"`), "sync_meta"].join(", ")}`);
}
