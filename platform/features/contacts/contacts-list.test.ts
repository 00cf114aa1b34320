import { describe, expect, it } from "vitest";
import { canGoNext, canGoPrevious, nextPage, previousPage } from "@/components/paginator/paging";
import {
  cleared,
  contactCountQuery,
  contactListQuery,
  withFilters,
  withLogic,
  withPageSize,
  withView,
  type ContactsSearch,
} from "./contacts-list";

const tier = { facetDefinitionId: "fd_tier", operator: "eq" as const, value: "gold" };

describe("cursor paging of the contacts list", () => {
  it("forwards twice and back once asks for the page before the one shown", () => {
    let search: ContactsSearch = { limit: 25 };
    const both = { hasNextPage: true, hasPreviousPage: true, before: "cur_b1" };
    search = nextPage(search, { ...both, after: "cur_a1" })!;
    search = nextPage({ ...search, facetFilters: [tier] }, { ...both, after: "cur_a2" })!;
    expect(search).toMatchObject({ after: "cur_a2", before: undefined, page: 2, facetFilters: [tier] });
    search = previousPage({ ...search, facetFilters: undefined }, { ...both, before: "cur_b2" })!;
    expect(search).toEqual({ limit: 25, after: undefined, before: "cur_b2", page: 1 });
    expect(contactListQuery(search)).toEqual({ before: "cur_b2", after: undefined, limit: 25 });
  });

  it.each<[string, ContactsSearch, (s: ContactsSearch) => ContactsSearch, ContactsSearch]>([
    [
      "a new page size on page 3 goes back to page 0 without cursors",
      { limit: 25, page: 3, after: "c" },
      (s) => withPageSize(s, 50),
      { limit: 50 },
    ],
    [
      "filters changed on page 2 go back to page 0 and keep the view",
      { limit: 50, page: 2, before: "c", viewId: "v1" },
      (s) => withFilters(s, [tier]),
      { limit: 50, viewId: "v1", facetFilters: [tier] },
    ],
  ])("%s", (_case, from, change, expected) => {
    const next = change(from);
    expect(next.page ?? 0).toBe(0);
    expect(next.after).toBeUndefined();
    expect(next.before).toBeUndefined();
    expect(next).toMatchObject(expected);
  });

  it("starts again from the first page whenever filters, logic or the view change, keeping the page size", () => {
    const deep: ContactsSearch = { limit: 100, page: 4, after: "c4", facetFilters: [tier], viewId: "v1" };
    for (const next of [
      withFilters(deep, []),
      withLogic(deep, "or"),
      withView(deep, { id: "v2", filtersJson: [tier], filterLogic: "or" }),
      withView(deep, null),
      cleared(deep),
    ]) {
      expect(next.page ?? 0).toBe(0);
      expect(next.after ?? next.before).toBeUndefined();
      expect(next.limit).toBe(100);
    }
    expect(withView(deep, null)).toEqual({ limit: 100 });
    expect(cleared(deep)).toEqual({ limit: 100, viewId: "v1" });
    expect(withView(deep, { id: "v2", filtersJson: [tier], filterLogic: "or" })).toMatchObject({
      facetFilters: [tier],
      facetFilterLogic: "or",
      viewId: "v2",
    });
  });

  it.each([
    ["page 0, though the service reports a previous page", 0, { hasPreviousPage: true, before: "b" }, false],
    ["page 1 with a previous page and its cursor", 1, { hasPreviousPage: true, before: "b" }, true],
    ["page 1 without a cursor", 1, { hasPreviousPage: true, before: null }, false],
    ["page 2 when the service reports none", 2, { hasPreviousPage: false, before: "b" }, false],
  ])("offers the previous page on %s: %s", (_case, page, info, offered) => {
    expect(canGoPrevious(page, info)).toBe(offered);
  });

  it.each([
    [{ hasNextPage: true, after: "a" }, true],
    [{ hasNextPage: true, after: null }, false],
    [{ hasNextPage: false, after: "a" }, false],
  ])("offers the next page for %j: %s", (info, offered) => {
    expect(canGoNext(info)).toBe(offered);
  });

  it("sends the filters as one JSON text, and the logic only with filters", () => {
    expect(contactListQuery({ facetFilters: [], facetFilterLogic: "or" })).toEqual({
      after: undefined,
      before: undefined,
      limit: 25,
      facetFilters: undefined,
      facetFilterLogic: undefined,
    });
    expect(contactListQuery({ facetFilters: [tier] })).toMatchObject({
      facetFilters: JSON.stringify([tier]),
      facetFilterLogic: "and",
    });
  });

  it("counts what the filters leave, whatever page is shown, so the total matches the rows paged through", () => {
    const filtered: ContactsSearch = { limit: 25, page: 2, after: "c2", facetFilters: [tier], facetFilterLogic: "or" };
    expect(contactCountQuery(filtered)).toEqual({ facetFilters: JSON.stringify([tier]), facetFilterLogic: "or" });
    expect(contactCountQuery({ limit: 50, page: 3, before: "c3" })).toEqual({
      facetFilters: undefined,
      facetFilterLogic: undefined,
    });
  });
});
