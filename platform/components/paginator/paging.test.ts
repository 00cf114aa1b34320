import { describe, expect, it } from "vitest";
import { pageSizeChoices, paginatorText } from "./paging";

describe("paginator", () => {
  it.each([
    { pageIndex: 2, pageSize: 25, total: 53, text: "Showing 51-53 of 53" },
    { pageIndex: 0, pageSize: 25, total: 53, text: "Showing 1-25 of 53" },
    { pageIndex: 1, pageSize: 50, total: 100, text: "Showing 51-100 of 100" },
    { pageIndex: 0, pageSize: 25, total: 0, text: "No results" },
  ])("page $pageIndex of size $pageSize over $total reads $text", ({ pageIndex, pageSize, total, text }) => {
    expect(paginatorText(pageIndex, pageSize, total)).toBe(text);
  });
  it.each([
    { options: [25, 50, 100], current: 25, choices: [25, 50, 100] },
    { options: [10, 10, 0, -5, 2.5, 20], current: 10, choices: [10, 20] },
    { options: [0, -1], current: 30, choices: [30] },
  ])("offers $choices from $options", ({ options, current, choices }) => {
    expect(pageSizeChoices(options, current)).toEqual(choices);
  });
});
