import {
  auditColumnSpecs,
  commonColumnSpecs,
  mirroredTableSpecs,
  type ColumnSpec,
  type ColumnType,
  type TableSpec,
} from "./tableSpecs.gen";

export type { ColumnSpec, ColumnType, TableSpec };

export interface Column {
  name: string;
  type: ColumnType;
  notNull: boolean;
  default: string | null;
  primaryKey: boolean;
}

export interface Table {
  name: string;
  entity: string;
  /** All columns, alphabetical, as the create script writes them. */
  columns: Column[];
  columnsByName: Map<string, Column>;
  indexes: { name: string; columns: readonly string[] }[];
  /** Every column that names another row, audit columns included. */
  references: { column: string; table: string }[];
}

const byName = (a: { name: string }, b: { name: string }) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);

function buildTable(spec: TableSpec): Table {
  const specs: ColumnSpec[] = [...commonColumnSpecs, ...spec.columns];
  if (spec.audit) {
    for (const [name, type, notNull, def] of auditColumnSpecs) {
      specs.push([name, type, notNull || spec.auditNotNull.includes(name), def]);
    }
  }
  const columns = specs
    .map(([name, type, notNull, def]) => ({ name, type, notNull, default: def, primaryKey: name === "id" }))
    .sort(byName);
  const references = [
    ...spec.refs.map(([column, table]) => ({ column, table })),
    // Audit columns always name a workspace user.
    ...(spec.audit ? auditColumnSpecs.map(([column]) => ({ column, table: "workspace_users" })) : []),
  ].sort((a, b) => byName({ name: a.column }, { name: b.column }));
  return {
    name: spec.name,
    entity: spec.entity,
    columns,
    columnsByName: new Map(columns.map((c) => [c.name, c])),
    indexes: [
      { name: `${spec.name}_sync_version_idx`, columns: ["syncVersion"] },
      ...spec.indexes.map(([name, cols]) => ({ name, columns: cols })),
    ],
    references,
  };
}

/** The 42 mirrored tables, alphabetical. */
export const mirroredTables: readonly Table[] = mirroredTableSpecs.map(buildTable).sort(byName);

export const syncMetaTable: Table = (() => {
  const columns: Column[] = [
    { name: "key", type: "text", notNull: true, default: null, primaryKey: true },
    { name: "value", type: "text", notNull: true, default: null, primaryKey: false },
  ];
  return {
    name: "sync_meta",
    entity: "",
    columns,
    columnsByName: new Map(columns.map((c) => [c.name, c])),
    indexes: [],
    references: [],
  };
})();

/** Every table of the local store except the script bookkeeping, alphabetical. */
export const allTables: readonly Table[] = [...mirroredTables, syncMetaTable].sort(byName);

const tablesByEntity = new Map(mirroredTables.map((t) => [t.entity, t]));
const tablesByName = new Map(mirroredTables.map((t) => [t.name, t]));

/** The mirrored table that receives a sync entity's rows, or undefined for an unknown kind. */
export function tableForEntity(entity: string): Table | undefined {
  return tablesByEntity.get(entity);
}

export function mirroredTable(name: string): Table | undefined {
  return tablesByName.get(name);
}

export const quoteIdent = (name: string) => `"${name.replace(/"/g, '""')}"`;
