import { describe, expect, it } from "vitest";
import {
  adminListSearch,
  listRequest,
  nextPage,
  pageIndexOf,
  previousPage,
  withPageSize,
  type AdminListSearch,
  type PageInfo,
} from "./paging";

const both: PageInfo = { hasNextPage: true, hasPreviousPage: true, after: "cur_last", before: "cur_first" };

describe("reading the address of an administration list", () => {
  it.each<[string, Record<string, unknown>, number, number]>([
    ["no parameters: first page of 25", {}, 0, 25],
    ["page 2 of 50", { page: "2", limit: "50" }, 2, 50],
    ["a fraction rounds down", { page: "2.7" }, 2, 25],
    ["a negative page is the first", { page: "-3" }, 0, 25],
    ["a negative fraction is the first", { page: "-0.5" }, 0, 25],
    ["text is the first page", { page: "abc" }, 0, 25],
    ["an infinite page is the first", { page: "Infinity" }, 0, 25],
    ["a fractional page size is the default", { limit: "12.5" }, 0, 25],
    ["a page size of 0 is the default", { limit: "0" }, 0, 25],
    ["a page size beyond what the service gives is the default", { limit: "500" }, 0, 25],
  ])("%s", (_, raw, page, limit) => {
    const search = adminListSearch.parse(raw);
    expect(pageIndexOf(search)).toBe(page);
    expect(listRequest(search).limit).toBe(limit);
  });

  it("sends one cursor at most, and no empty one", () => {
    expect(listRequest(adminListSearch.parse({ after: "a", before: "b", limit: "50" }))).toEqual({
      after: "a",
      limit: 50,
    });
    expect(listRequest(adminListSearch.parse({ after: "", before: "b" }))).toEqual({ before: "b", limit: 25 });
    expect(listRequest({})).toEqual({ limit: 25 });
  });
});

describe("paging an administration list", () => {
  it.each<[string, AdminListSearch, PageInfo | undefined, AdminListSearch | null]>([
    ["next from the first page", { limit: 25 }, both, { after: "cur_last", limit: 25, page: 1 }],
    [
      "next drops the cursor that brought the user here",
      { before: "old", limit: 50, page: 3 },
      both,
      { after: "cur_last", limit: 50, page: 4 },
    ],
    ["next from a fractional page index", { page: 1.6 }, both, { after: "cur_last", limit: undefined, page: 2 }],
    ["no next without the service reporting one", {}, { ...both, hasNextPage: false }, null],
    ["no next without an after cursor", {}, { ...both, after: null }, null],
    ["no next before the page has loaded", {}, undefined, null],
  ])("%s", (_, search, info, expected) => {
    expect(nextPage(search, info)).toEqual(expected);
  });

  it.each<[string, AdminListSearch, PageInfo | undefined, AdminListSearch | null]>([
    ["previous from page 2", { after: "x", limit: 25, page: 2 }, both, { before: "cur_first", limit: 25, page: 1 }],
    ["previous to the first page", { after: "x", page: 1 }, both, { before: "cur_first", limit: undefined, page: 0 }],
    ["no previous on the first page, whatever the service says", { after: "x", page: 0 }, both, null],
    ["no previous on a page index that reads as the first", { after: "x", page: -2 }, both, null],
    ["no previous without the service reporting one", { page: 2 }, { ...both, hasPreviousPage: false }, null],
    ["no previous without a before cursor", { page: 2 }, { ...both, before: undefined }, null],
  ])("%s", (_, search, info, expected) => {
    expect(previousPage(search, info)).toEqual(expected);
  });

  it.each<[string, AdminListSearch, number, AdminListSearch | null]>([
    [
      "a new size clears the cursors and goes to the first page",
      { after: "c", limit: 25, page: 3 },
      50,
      {
        limit: 50,
        page: 0,
      },
    ],
    ["the default size counts as the current one", { page: 2, after: "c" }, 25, null],
    ["the same size changes nothing", { limit: 50, page: 2 }, 50, null],
    ["a size of 0 is refused", { limit: 50 }, 0, null],
    ["a negative size is refused", { limit: 50 }, -25, null],
    ["a fractional size is refused", { limit: 50 }, 12.5, null],
  ])("%s", (_, search, size, expected) => {
    expect(withPageSize(search, size)).toEqual(expected);
  });

  it("forwards twice and back once lands on the second page by its before cursor", () => {
    let search: AdminListSearch = {};
    search = nextPage(search, { ...both, after: "p1_last" })!;
    search = nextPage(search, { ...both, after: "p2_last" })!;
    search = previousPage(search, { ...both, before: "p3_first" })!;
    expect(search).toEqual({ before: "p3_first", limit: undefined, page: 1 });
    expect(listRequest(search)).toEqual({ before: "p3_first", limit: 25 });
  });

  it("keeps only its place in the list when it moves, whatever else the address held", () => {
    const search = { limit: 50, page: 1, after: "p1_last", detailId: "us_1" } as AdminListSearch;
    expect(nextPage(search, both)).toEqual({ after: "cur_last", limit: 50, page: 2 });
    expect(previousPage(search, both)).toEqual({ before: "cur_first", limit: 50, page: 0 });
  });
});
