import { describe, expect, it } from "vitest";
import {
  cleared,
  contactListQuery,
  nextPage,
  previousPage,
  withFilters,
  withPageSize,
  withView,
  type ContactsSearch,
} from "./contacts-list";

const filter = { facetDefinitionId: "fd_1", operator: "eq", value: "a" };

describe("the contacts list's address", () => {
  it("pages forward twice and back once with the cursor of the page shown", () => {
    let s: ContactsSearch = { limit: 25 };
    s = nextPage(s, "c1");
    s = nextPage(s, "c2");
    expect(s).toMatchObject({ page: 2, after: "c2", before: undefined });
    s = previousPage(s, "first-of-page-2");
    expect(s).toMatchObject({ page: 1, before: "first-of-page-2", after: undefined });
  });

  it.each([
    { what: "a new page size", change: (s: ContactsSearch) => withPageSize(s, 50), expected: { limit: 50 } },
    {
      what: "new filters",
      change: (s: ContactsSearch) => withFilters(s, [filter]),
      expected: { limit: 10, facetFilters: [filter] },
    },
    {
      what: "a view",
      change: (s: ContactsSearch) => withView(s, { id: "v", filtersJson: [filter], filterLogic: "or" }),
      expected: { limit: 10, facetFilters: [filter], facetFilterLogic: "or", viewId: "v" },
    },
    { what: "no view", change: (s: ContactsSearch) => withView(s, null), expected: { limit: 10 } },
    { what: "Clear", change: cleared, expected: { limit: 10, viewId: "old" } },
  ])("$what returns to the first page without a cursor", ({ change, expected }) => {
    const onPage3: ContactsSearch = { limit: 10, page: 3, after: "c3", viewId: "old", facetFilters: [filter] };
    const next = change(onPage3);
    expect(next.page ?? 0).toBe(0);
    expect(next.after).toBeUndefined();
    expect(next.before).toBeUndefined();
    expect(next).toMatchObject(expected);
  });

  it("sends filters as JSON text, and the logic only with them", () => {
    expect(contactListQuery({})).toEqual({ limit: 25 });
    expect(contactListQuery({ facetFilters: [filter], facetFilterLogic: "or", after: "c" })).toEqual({
      after: "c",
      limit: 25,
      facetFilters: JSON.stringify([filter]),
      facetFilterLogic: "or",
    });
  });
});
