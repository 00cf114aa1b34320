import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@testing-library/jest-dom/vitest";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { optionNames, preparePopups } from "@/components/ui/select-testing";
import { TessarindPaginator, type TessarindPaginatorProps } from "./TessarindPaginator";

beforeAll(preparePopups);
afterEach(cleanup);

function setup(overrides: Partial<TessarindPaginatorProps> = {}) {
  const props = {
    pageIndex: 2,
    pageSize: 25,
    total: 53,
    hasNextPage: true,
    hasPreviousPage: true,
    onNextPage: vi.fn(),
    onPreviousPage: vi.fn(),
    onPageSizeChange: vi.fn(),
    ...overrides,
  };
  render(
    <>
      <input aria-label="search" />
      <TessarindPaginator {...props} />
    </>,
  );
  return props;
}

describe("TessarindPaginator", () => {
  it("pages with the arrow keys, except while typing in a field", () => {
    const props = setup();
    expect(within(screen.getByRole("navigation", { name: "Pagination" })).getByRole("status")).toHaveTextContent(
      "Showing 51-53 of 53",
    );
    fireEvent.keyDown(window, { key: "ArrowRight" });
    fireEvent.keyDown(window, { key: "ArrowLeft" });
    expect(props.onNextPage).toHaveBeenCalledTimes(1);
    expect(props.onPreviousPage).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(screen.getByLabelText("search"), { key: "ArrowRight" });
    expect(props.onNextPage).toHaveBeenCalledTimes(1);
  });

  it.each([
    { what: "while loading", overrides: { isLoading: true } },
    { what: "without such pages", overrides: { hasNextPage: false, hasPreviousPage: false } },
  ])("disables both buttons and their keys $what", ({ overrides }) => {
    const props = setup(overrides);
    expect(screen.getByRole("button", { name: "Go to next page" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Go to previous page" })).toBeDisabled();
    fireEvent.keyDown(window, { key: "ArrowRight" });
    fireEvent.keyDown(window, { key: "ArrowLeft" });
    expect(props.onNextPage).not.toHaveBeenCalled();
    expect(props.onPreviousPage).not.toHaveBeenCalled();
  });

  it("offers the valid page sizes and reports only a different one", async () => {
    const props = setup({ pageSizeOptions: [25, 25, 0, 50, 2.5] });
    const user = userEvent.setup();
    const select = screen.getByRole("combobox", { name: "Rows per page" });
    expect(select).toHaveTextContent("25");
    await user.click(select);
    expect(optionNames()).toEqual(["25", "50"]);
    await user.click(screen.getByRole("option", { name: "50" }));
    expect(props.onPageSizeChange).toHaveBeenCalledWith(50);
    cleanup();
    setup({ onPageSizeChange: undefined });
    expect(screen.getByRole("combobox")).toBeDisabled();
  });
});
