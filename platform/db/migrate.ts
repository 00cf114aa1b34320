// Brings a store's schema up to date. Every statement is made repeatable so a script that
// was cut short (a closed window, a crash) simply runs again from its start.
import type { PGliteInterface } from "@electric-sql/pglite";

type Executor = Pick<PGliteInterface, "exec" | "query">;

const BREAKPOINT = "--> statement-breakpoint";

export function splitStatements(script: string): string[] {
  return script
    .split(BREAKPOINT)
    .map((s) => s.trim())
    .filter((s) => s.length > 0);
}

const addConstraint = /^\s*ALTER\s+TABLE\s+[\s\S]+?\s+ADD\s+CONSTRAINT\s/i;
const dropConstraint = /^\s*ALTER\s+TABLE\s+[\s\S]+?\s+DROP\s+CONSTRAINT\s/i;

const ignoring = (statement: string, condition: string) =>
  `DO $$ BEGIN ${statement.replace(/;\s*$/, "")}; EXCEPTION WHEN ${condition} THEN NULL; END $$`;

export function makeRepeatable(statement: string): string {
  let s = statement
    .replace(/CREATE\s+TABLE\s+(?!IF\s+NOT\s+EXISTS)/gi, "CREATE TABLE IF NOT EXISTS ")
    .replace(/CREATE\s+INDEX\s+(?!IF\s+NOT\s+EXISTS)/gi, "CREATE INDEX IF NOT EXISTS ");
  if (addConstraint.test(s)) s = ignoring(s, "duplicate_object");
  else if (dropConstraint.test(s)) s = ignoring(s, "undefined_object");
  return s;
}

/** Runs every script that `_migrations` does not list yet, statement by statement. */
export async function applySchemaScripts(db: Executor, scripts: readonly string[]): Promise<number[]> {
  await db.exec("CREATE TABLE IF NOT EXISTS _migrations (id INTEGER PRIMARY KEY, applied_at TEXT NOT NULL)");
  const applied = new Set(
    (await db.query<{ id: number }>("SELECT id FROM _migrations ORDER BY id")).rows.map((r) => Number(r.id)),
  );
  const ran: number[] = [];
  for (let i = 0; i < scripts.length; i++) {
    if (applied.has(i) || !scripts[i]) continue;
    for (const statement of splitStatements(scripts[i])) {
      await db.exec(makeRepeatable(statement));
    }
    await db.exec(
      `INSERT INTO _migrations (id, applied_at) VALUES (${i}, '${new Date().toISOString()}') ON CONFLICT (id) DO NOTHING`,
    );
    ran.push(i);
  }
  return ran;
}
