import { describe, expect, it } from "vitest";
import { homeViewPath } from "./home-view";
import { detailSearch, pageSearch, safeRedirect, schedulesSearch } from "./search";

describe("addresses", () => {
  it.each([
    ["/up-next", "/up-next"],
    ["contacts", "/contacts"],
    ["opportunities", "/opportunities"],
    ["outbound", "/outbound"],
    ["schedules", "/schedules"],
    ["tasks", "/tasks"],
    ["inbox", "/up-next"],
    ["/contacts", "/up-next"], // only Up Next is stored with its slash
    [undefined, "/up-next"],
  ])("home view %j opens %s", (stored, path) => {
    expect(homeViewPath(stored)).toBe(path);
  });

  it.each([
    ["/contacts?page=2", "/contacts?page=2"],
    [undefined, "/"],
    ["https://elsewhere.example/phish", "/"],
    ["//elsewhere.example", "/"],
    ["/\\elsewhere.example", "/"],
    ["javascript:alert(1)", "/"],
  ])("after sign-in %j leads to %s", (target, path) => {
    expect(safeRedirect(target)).toBe(path);
  });

  it.each([
    [{}, "week"],
    [{ view: "month" }, "month"],
    [{ view: "year" }, "week"],
  ])("schedules view of %j is %s", (search, view) => {
    expect(schedulesSearch.parse(search).view).toBe(view);
  });

  it("drops a detail kind without a panel instead of failing the route", () => {
    expect(detailSearch.parse({ detailId: "x", detailObject: "invoice" })).toEqual({
      detailId: "x",
      detailObject: undefined,
    });
  });

  it("reads page numbers given as text and ignores nonsense", () => {
    expect(pageSearch.parse({ page: "3", limit: "abc" })).toMatchObject({ page: 3, limit: undefined });
  });
});
