import { describe, expect, it } from "vitest";
import { resolveOpportunityName } from "@/features/facets/record-names";
import { buildBoardColumns, columnCountLabel } from "./board";
import type { OpportunityRecord, Stage } from "./types";

const stage = (id: string, order: number | string, isClosed = false): Stage => ({ id, name: id, order, isClosed });
const opportunity = (id: string, stageId: string): OpportunityRecord => ({ id, opportunityStageId: stageId });

describe("board columns", () => {
  it("lists in-progress stages, then done ones, each by numeric order, and sorts cards into them", () => {
    const columns = buildBoardColumns(
      [stage("won", 5, true), stage("proposal", "250000.5"), stage("lead", "9"), stage("lost", 1, true)],
      [
        opportunity("o1", "proposal"),
        opportunity("o2", "lead"),
        opportunity("o3", "proposal"),
        opportunity("o4", "won"),
      ],
    );
    expect(columns.map((c) => [c.stage.id, c.items.map((o) => o.id)])).toEqual([
      ["lead", ["o2"]],
      ["proposal", ["o1", "o3"]],
      ["lost", []],
      ["won", ["o4"]],
    ]);
  });

  it("leaves out opportunities whose stage is not shown", () => {
    const columns = buildBoardColumns([stage("lead", 0)], [opportunity("o1", "elsewhere"), opportunity("o2", "lead")]);
    expect(columns.flatMap((c) => c.items.map((o) => o.id))).toEqual(["o2"]);
  });

  it.each([
    [3, false, "3"],
    [0, false, null],
    [100, true, "100+"],
    [12, true, "12+"],
    [0, true, null],
  ])("a column of %i cards, more on the service: %s, reads %s", (count, more, label) => {
    expect(columnCountLabel(count, more)).toBe(label);
  });
});

describe("an opportunity's display name", () => {
  const definitions = [
    { id: "fd_name", key: "name" },
    { id: "fd_value", key: "value" },
  ];
  it.each([
    ["its name", [{ facetDefinitionId: "fd_name", valueText: "Acme renewal" }], "Acme renewal"],
    ["no name value", [{ facetDefinitionId: "fd_value", valueText: "12" }], "Untitled Opportunity"],
    ["a blank name", [{ facetDefinitionId: "fd_name", valueText: "   " }], "Untitled Opportunity"],
    ["no values at all", null, "Untitled Opportunity"],
  ])("%s", (_case, values, name) => {
    expect(resolveOpportunityName(values, definitions)).toBe(name);
  });
});
