import { describe, expect, it } from "vitest";
import type { StoredFilter } from "@/components/filter-bar/filters";
import {
  opportunityBoardQuery,
  opportunityListQuery,
  pipelineField,
  stagesQuery,
  toAddressFilters,
  withOpportunityView,
  withPipelineFilter,
} from "./opportunities-list";

const pipelineIs = (value: unknown): StoredFilter => ({
  facetDefinitionId: "_builtin_pipeline",
  operator: "eq",
  value,
});
const source: StoredFilter = { facetDefinitionId: "fd_source", operator: "eq", value: "web" };

describe("the pipeline filter from the address to the filter bar", () => {
  it.each([
    ["no filters", undefined, [pipelineIs("default")]],
    ["other filters only", [source], [pipelineIs("default"), source]],
    ["a chosen pipeline, wherever it stands", [source, pipelineIs("pl_sales")], [source, pipelineIs("pl_sales")]],
  ])("%s", (_case, address, bar) => {
    expect(withPipelineFilter(address)).toEqual(bar);
  });

  it("offers Default first, then the pipelines, with one operator and no removal", () => {
    const field = pipelineField([
      { id: "pl_sales", name: "Sales" },
      { id: "pl_renewals", name: "Renewals" },
    ]);
    expect(field).toMatchObject({ id: "_builtin_pipeline", label: "Pipeline", nonRemovable: true, singular: true });
    expect(field.operators).toEqual([{ label: "is", value: "eq" }]);
    expect(field.configJson?.options).toEqual([
      { label: "Default", value: "default", order: 0 },
      { label: "Sales", value: "pl_sales", order: 1 },
      { label: "Renewals", value: "pl_renewals", order: 2 },
    ]);
  });
});

describe("the pipeline filter from the bar back to the address", () => {
  it.each([
    ["Default is left out", [pipelineIs("default"), source], [source]],
    ["a named pipeline stays", [pipelineIs("pl_sales"), source], [pipelineIs("pl_sales"), source]],
    [
      "a second ticked option replaces the first",
      [pipelineIs(["pl_sales", "pl_renewals"])],
      [pipelineIs("pl_renewals")],
    ],
    ["unticking the only option means Default", [pipelineIs(null)], []],
  ])("%s", (_case, bar, address) => {
    expect(toAddressFilters(bar)).toEqual(address);
  });
});

describe("the pipeline filter in the service's requests", () => {
  it.each([
    ["no pipeline chosen: the Default pipeline as _null", {}, { pipelineId: "_null" }],
    [
      "Default chosen with another filter",
      { facetFilters: [pipelineIs("default"), source], facetFilterLogic: "or" as const },
      { pipelineId: "_null", facetFilters: JSON.stringify([source]), facetFilterLogic: "or" },
    ],
    [
      "a named pipeline alone sends no facet filters",
      { facetFilters: [pipelineIs("pl_sales")] },
      { pipelineId: "pl_sales", facetFilters: undefined, facetFilterLogic: undefined },
    ],
  ])("%s", (_case, search, expected) => {
    expect(opportunityListQuery(search)).toMatchObject({ limit: 25, ...expected });
    expect(opportunityBoardQuery(search)).toMatchObject({ limit: 100, ...expected });
    expect(opportunityBoardQuery(search)).not.toHaveProperty("after");
    expect(stagesQuery(search)).toEqual({ pipelineId: expected.pipelineId });
  });

  it("keeps the pipeline filter out of the facet filters sent", () => {
    const query = opportunityListQuery({ facetFilters: [source, pipelineIs("pl_sales")], after: "c1", limit: 50 });
    expect(query).toEqual({
      after: "c1",
      before: undefined,
      limit: 50,
      pipelineId: "pl_sales",
      facetFilters: JSON.stringify([source]),
      facetFilterLogic: "and",
    });
  });
});

describe("saved views and the layout", () => {
  it("a view brings its layout and its pipeline; none keeps the layout shown", () => {
    const view = {
      id: "vw_1",
      filtersJson: [pipelineIs("pl_sales")],
      filterLogic: "and",
      displayJson: { layout: "board" as const, columns: [{ id: "_id" }] },
    };
    const chosen = withOpportunityView({ view: "table", limit: 50, page: 3, after: "x" }, view);
    expect(chosen).toEqual({
      limit: 50,
      view: "board",
      facetFilters: [pipelineIs("pl_sales")],
      facetFilterLogic: "and",
      viewId: "vw_1",
    });
    expect(stagesQuery(chosen)).toEqual({ pipelineId: "pl_sales" });
    expect(withOpportunityView(chosen, null)).toEqual({ limit: 50, view: "board" });
  });
});
