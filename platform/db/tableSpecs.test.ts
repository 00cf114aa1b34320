// @vitest-environment node
import { describe, expect, it } from "vitest";
import { readTables, staleOutputs } from "@/../tools/tables-gen.mjs";

const table = (over: Record<string, unknown> = {}) => ({
  name: "contacts",
  entity: "contact",
  audit: true,
  columns: [{ name: "email", type: "text" }],
  indexes: [],
  references: [],
  ...over,
});
const description = (tables: unknown[]) =>
  JSON.stringify({
    commonColumns: [{ name: "id", type: "text", notNull: true, primaryKey: true }],
    auditColumns: [{ name: "createdByWorkspaceUserId", type: "text" }],
    tables,
  });

describe("the one description of the mirrored tables", () => {
  it("is what both programs' generated definitions hold", () => {
    expect(staleOutputs()).toEqual([]);
  });

  it.each([
    ["an unknown column type", [table({ columns: [{ name: "email", type: "varchar" }] })], /unknown type "varchar"/],
    [
      "a column twice",
      [
        table({
          columns: [
            { name: "email", type: "text" },
            { name: "email", type: "text" },
          ],
        }),
      ],
      /email appears twice/,
    ],
    ["a shared column redefined", [table({ columns: [{ name: "id", type: "text" }] })], /id: already a shared column/],
    ["an entity twice", [table(), table({ name: "people" })], /entity contact is used twice/],
    [
      "tables out of order",
      [table({ name: "zebras", entity: "zebra" }), table()],
      /contacts is out of alphabetical order/,
    ],
    ["an index on a missing column", [table({ indexes: [{ name: "i", columns: ["phone"] }] })], /index i names phone/],
    [
      "a reference to a missing table",
      [table({ references: [{ column: "email", table: "emails" }] })],
      /unknown table emails/,
    ],
    [
      "a required audit column without audit",
      [table({ audit: false, auditNotNull: ["createdByWorkspaceUserId"] })],
      /not an audit column/,
    ],
  ])("refuses %s", (_name, tables, problem) => {
    expect(() => readTables(description(tables))).toThrow(problem);
  });
});
