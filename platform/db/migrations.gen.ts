// The schema scripts of the local store, loaded on demand when a store is first opened.
// Script 0 creates the schema as first designed, foreign keys included; script 1 drops
// every foreign key again so rows may arrive in any order.
import { allTables, quoteIdent as q, type Table } from "./schema";

export const STATEMENT_BREAKPOINT = "--> statement-breakpoint";

const constraintName = (table: Table, ref: { column: string; table: string }) =>
  `${table.name}_${ref.column}_${ref.table}_id_fk`;

function createTable(table: Table): string {
  const cols = table.columns.map((c) => {
    let def = `\t${q(c.name)} ${c.type}`;
    if (c.primaryKey) def += " PRIMARY KEY";
    if (c.default !== null) def += ` DEFAULT ${c.default}`;
    if (c.notNull) def += " NOT NULL";
    return def;
  });
  return `CREATE TABLE ${q(table.name)} (\n${cols.join(",\n")}\n);`;
}

function foreignKeys() {
  return allTables.flatMap((table) => table.references.map((ref) => ({ table, ref })));
}

function buildCreateScript(): string {
  const statements = [
    ...allTables.map(createTable),
    ...foreignKeys().map(
      ({ table, ref }) =>
        `ALTER TABLE ${q(table.name)} ADD CONSTRAINT ${q(constraintName(table, ref))} FOREIGN KEY (${q(ref.column)}) ` +
        `REFERENCES "public".${q(ref.table)}("id") ON DELETE no action ON UPDATE no action;`,
    ),
    ...allTables.flatMap((table) =>
      table.indexes.map(
        (index) => `CREATE INDEX ${q(index.name)} ON ${q(table.name)} USING btree (${index.columns.map(q).join(",")});`,
      ),
    ),
  ];
  return statements.join(`\n${STATEMENT_BREAKPOINT}\n`);
}

function buildDropForeignKeysScript(): string {
  return foreignKeys()
    .map(({ table, ref }) => `ALTER TABLE ${q(table.name)} DROP CONSTRAINT ${q(constraintName(table, ref))};`)
    .join(`\n${STATEMENT_BREAKPOINT}\n`);
}

/** The ordered schema scripts; a script's position is its id in `_migrations`. */
export const migrationScripts: readonly string[] = [buildCreateScript(), buildDropForeignKeysScript()];
