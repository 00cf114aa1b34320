// Types of tables-gen.mjs for the user interface's build and tests.
export interface TablesDescription {
  commonColumns: { name: string; type: string; notNull?: boolean; default?: string; primaryKey?: boolean }[];
  auditColumns: { name: string; type: string; notNull?: boolean; default?: string }[];
  tables: {
    name: string;
    entity: string;
    audit: boolean;
    auditNotNull?: string[];
    columns: { name: string; type: string; notNull?: boolean; default?: string }[];
    indexes: { name: string; columns: string[] }[];
    references: { column: string; table: string }[];
  }[];
}
export const sourcePath: string;
export const outputs: { ts: string; cpp: string };
export function readTables(text?: string): TablesDescription;
export function renderTs(doc: TablesDescription): string;
export function renderCpp(doc: TablesDescription): string;
export function expectedOutputs(doc?: TablesDescription): { ts: string; cpp: string };
export function writeOutputs(kinds?: ("ts" | "cpp")[]): string[];
export function staleOutputs(kinds?: ("ts" | "cpp")[]): string[];
