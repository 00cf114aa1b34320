// @vitest-environment node
import { PGlite } from "@electric-sql/pglite";
import { beforeAll, describe, expect, it } from "vitest";
import { migrationScripts } from "./schemaScripts";
import { applySchemaScripts, makeRepeatable, splitStatements } from "./migrate";

async function shape(pg: PGlite) {
  const one = async (sql: string) => Number((await pg.query<{ n: number }>(sql)).rows[0].n);
  return {
    tables: await one(
      `SELECT count(*)::int AS n FROM information_schema.tables WHERE table_schema = 'public' AND table_name <> '_migrations'`,
    ),
    indexes: await one(
      `SELECT count(*)::int AS n FROM pg_indexes WHERE schemaname = 'public' AND indexname NOT LIKE '%_pkey'`,
    ),
    foreignKeys: await one(`SELECT count(*)::int AS n FROM pg_constraint WHERE contype = 'f'`),
    applied: (await pg.query<{ id: number }>("SELECT id FROM _migrations ORDER BY id")).rows.map((r) => r.id),
  };
}

describe("schema scripts", () => {
  it("declare the foreign keys that the second script drops again", () => {
    const adds = splitStatements(migrationScripts[0]).filter((s) => /ADD CONSTRAINT/.test(s));
    const drops = splitStatements(migrationScripts[1]);
    expect(adds.length).toBe(107);
    expect(drops.map((s) => s.match(/"([^"]+_id_fk)"/)![1])).toEqual(adds.map((s) => s.match(/"([^"]+_id_fk)"/)![1]));
    expect(adds).toContain(
      `ALTER TABLE "tasks" ADD CONSTRAINT "tasks_linkedContactId_contacts_id_fk" FOREIGN KEY ("linkedContactId") REFERENCES "public"."contacts"("id") ON DELETE no action ON UPDATE no action;`,
    );
  });

  it.each([
    ['CREATE TABLE "a" (x text);', 'CREATE TABLE IF NOT EXISTS "a" (x text);'],
    ['create table if not exists "a" (x text);', 'create table if not exists "a" (x text);'],
    ['CREATE INDEX "i" ON "a" USING btree ("x");', 'CREATE INDEX IF NOT EXISTS "i" ON "a" USING btree ("x");'],
    [
      'ALTER TABLE "a" ADD CONSTRAINT "c" FOREIGN KEY ("x") REFERENCES "public"."b"("id");',
      'DO $$ BEGIN ALTER TABLE "a" ADD CONSTRAINT "c" FOREIGN KEY ("x") REFERENCES "public"."b"("id"); EXCEPTION WHEN duplicate_object THEN NULL; END $$',
    ],
    [
      'ALTER TABLE "a" DROP CONSTRAINT "c";',
      'DO $$ BEGIN ALTER TABLE "a" DROP CONSTRAINT "c"; EXCEPTION WHEN undefined_object THEN NULL; END $$',
    ],
  ])("make %s repeatable", (input, output) => {
    expect(makeRepeatable(input)).toBe(output);
  });
});

describe("schema step against a store", () => {
  let fresh: PGlite;
  beforeAll(async () => {
    fresh = await PGlite.create();
    await applySchemaScripts(fresh, migrationScripts);
  }, 60_000);

  it("gives a new store 43 tables, 95 indexes, no foreign keys and both scripts recorded", async () => {
    expect(await shape(fresh)).toEqual({ tables: 43, indexes: 95, foreignKeys: 0, applied: [0, 1] });
  });

  it("runs nothing the second time", async () => {
    expect(await applySchemaScripts(fresh, migrationScripts)).toEqual([]);
  });

  it("has the columns, types and defaults the mirror relies on", async () => {
    const { rows } = await fresh.query<{
      column_name: string;
      data_type: string;
      is_nullable: string;
      column_default: string | null;
    }>(
      `SELECT column_name, data_type, is_nullable, column_default FROM information_schema.columns
       WHERE table_name = 'channel_phone_numbers' AND column_name IN ('capabilities', 'monthlyPrice', 'syncVersion', 'deletedAt', 'createdByWorkspaceUserId')
       ORDER BY column_name`,
    );
    expect(rows).toEqual([
      {
        column_name: "capabilities",
        data_type: "jsonb",
        is_nullable: "NO",
        column_default: `'{"mms": false, "sms": false, "voice": false}'::jsonb`,
      },
      { column_name: "createdByWorkspaceUserId", data_type: "text", is_nullable: "YES", column_default: null },
      { column_name: "deletedAt", data_type: "timestamp without time zone", is_nullable: "YES", column_default: null },
      { column_name: "monthlyPrice", data_type: "numeric", is_nullable: "YES", column_default: null },
      { column_name: "syncVersion", data_type: "bigint", is_nullable: "NO", column_default: null },
    ]);
    const notes = await fresh.query<{ is_nullable: string }>(
      `SELECT is_nullable FROM information_schema.columns WHERE table_name = 'notes' AND column_name = 'createdByWorkspaceUserId'`,
    );
    expect(notes.rows[0].is_nullable).toBe("NO");
  });

  it("runs only the second script on a store that recorded the first", async () => {
    const pg = await PGlite.create();
    await applySchemaScripts(pg, [migrationScripts[0]]);
    expect((await shape(pg)).foreignKeys).toBe(107);
    // One constraint already gone: the drop passes over it.
    await pg.exec(`ALTER TABLE "tasks" DROP CONSTRAINT "tasks_linkedContactId_contacts_id_fk"`);
    expect(await applySchemaScripts(pg, migrationScripts)).toEqual([1]);
    expect(await shape(pg)).toEqual({ tables: 43, indexes: 95, foreignKeys: 0, applied: [0, 1] });
    await pg.close();
  }, 60_000);

  it("completes a first script that was cut short", async () => {
    const pg = await PGlite.create();
    const statements = splitStatements(migrationScripts[0]);
    // Tables and some constraints exist, nothing is recorded.
    for (const s of statements.slice(0, 60)) await pg.exec(s);
    expect(await applySchemaScripts(pg, migrationScripts)).toEqual([0, 1]);
    expect(await shape(pg)).toEqual({ tables: 43, indexes: 95, foreignKeys: 0, applied: [0, 1] });
    await pg.close();
  }, 60_000);
});
