import { describe, expect, it } from "vitest";
import { DEFAULT_DISPLAYS, isViewModified, type Display, type SavedView } from "./views";

const display = (...ids: string[]): Display => ({ layout: "table", columns: ids.map((id) => ({ id })) });
const view: SavedView = {
  id: "v1",
  name: "Gold",
  targetObjectType: "contact",
  visibility: "private",
  filtersJson: [{ facetDefinitionId: "tier", operator: "eq", value: "gold" }],
  filterLogic: "and",
  displayJson: display("_id", "score", "_createdAt"),
};
const same = { filters: view.filtersJson!, logic: "and", display: display("_id", "score", "_createdAt") };
const defaults = DEFAULT_DISPLAYS.contact;

describe("a modified view", () => {
  it.each([
    { what: "nothing changed", state: same, modified: false },
    { what: "columns reordered", state: { ...same, display: display("_id", "_createdAt", "score") }, modified: true },
    { what: "order restored", state: { ...same, display: display("_id", "score", "_createdAt") }, modified: false },
    { what: "a column removed", state: { ...same, display: display("_id", "score") }, modified: true },
    {
      what: "layout changed",
      state: { ...same, display: { ...same.display, layout: "board" as const } },
      modified: true,
    },
    { what: "sort set", state: { ...same, display: { ...same.display, sortBy: "_id" } }, modified: true },
    { what: "logic changed", state: { ...same, logic: "or" }, modified: true },
    { what: "absent logic reads as and", state: { ...same, logic: undefined }, modified: false },
    { what: "value changed", state: { ...same, filters: [{ ...same.filters[0]!, value: "silver" }] }, modified: true },
    {
      what: "value in a list",
      state: { ...same, filters: [{ ...same.filters[0]!, value: ["gold"] }] },
      modified: true,
    },
    {
      what: "operator changed",
      state: { ...same, filters: [{ ...same.filters[0]!, operator: "neq" }] },
      modified: true,
    },
    { what: "a filter added", state: { ...same, filters: [...same.filters, same.filters[0]!] }, modified: true },
  ])("with an active view: $what", ({ state, modified }) => {
    expect(isViewModified(state, view, defaults)).toBe(modified);
  });

  it("reads the view's absent logic as and", () => {
    expect(isViewModified(same, { ...view, filterLogic: null }, defaults)).toBe(false);
  });

  it.each([
    { what: "the plain list", state: { filters: [], logic: "and", display: defaults }, modified: false },
    { what: "a filter", state: { filters: same.filters, logic: "and", display: defaults }, modified: true },
    { what: "or without filters", state: { filters: [], logic: "or", display: defaults }, modified: true },
    { what: "another display", state: { filters: [], logic: "and", display: display("_id") }, modified: true },
  ])("without a view: $what", ({ state, modified }) => {
    expect(isViewModified(state, null, defaults)).toBe(modified);
  });
});
