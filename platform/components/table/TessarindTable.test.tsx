import { cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@testing-library/jest-dom/vitest";
import { afterEach, describe, expect, it, vi } from "vitest";
import { TessarindTable, TessarindTablePlain, type ColumnDef } from "./TessarindTable";

afterEach(cleanup);

interface Row {
  id: string;
  name: string;
  score: number;
}
const rows: Row[] = [
  { id: "a", name: "Carter", score: 2 },
  { id: "b", name: "avery", score: 10 },
  { id: "c", name: "Bianca", score: 5 },
];
const columns: ColumnDef<Row, unknown>[] = [
  { id: "name", header: "Name", accessorKey: "name" },
  { id: "score", header: "Score", accessorKey: "score" },
  { id: "menu", header: "Menu", cell: () => "…" },
];
const names = () =>
  screen
    .getAllByRole("row")
    .slice(1)
    .map((r) => within(r).getAllByRole("cell")[0]!.textContent);

describe("TessarindTable", () => {
  it("sorts a column through unsorted, its first direction, the other, and back", async () => {
    render(<TessarindTable data={rows} columns={columns} />);
    const header = (name: string) => screen.getByRole("columnheader", { name: new RegExp(name) });
    expect(header("Name")).toHaveAttribute("aria-sort", "none");
    expect(within(header("Menu")).queryByRole("button")).toBeNull();

    // Text sorts ascending first.
    await userEvent.click(within(header("Name")).getByRole("button"));
    expect(header("Name")).toHaveAttribute("aria-sort", "ascending");
    expect(names()).toEqual(["avery", "Bianca", "Carter"]);
    expect(within(header("Name")).getByRole("button", { name: "Sort descending" })).toHaveTextContent("▲");
    await userEvent.click(within(header("Name")).getByRole("button"));
    expect(header("Name")).toHaveAttribute("aria-sort", "descending");
    expect(within(header("Name")).getByRole("button", { name: "Clear sort" })).toHaveTextContent("▼");
    await userEvent.click(within(header("Name")).getByRole("button"));
    expect(header("Name")).toHaveAttribute("aria-sort", "none");
    expect(names()).toEqual(["Carter", "avery", "Bianca"]);

    // Numbers sort descending first.
    await userEvent.click(within(header("Score")).getByRole("button"));
    expect(header("Score")).toHaveAttribute("aria-sort", "descending");
    expect(names()).toEqual(["avery", "Bianca", "Carter"]);
  });

  it("shows placeholder rows of 70, 82 and 94 percent while loading, then the empty text", () => {
    const { rerender } = render(<TessarindTable data={[]} columns={columns} isLoading loadingRows={2} />);
    const body = screen.getAllByRole("rowgroup")[1]!;
    expect(body).toHaveAttribute("aria-busy", "true");
    expect(within(body).queryAllByRole("row"), "hidden from screen readers").toHaveLength(0);
    const placeholders = within(body).getAllByRole("row", { hidden: true });
    expect(placeholders).toHaveLength(2);
    const widths = [...placeholders[0]!.querySelectorAll("td > div")].map((bar) => (bar as HTMLElement).style.width);
    expect(widths).toEqual(["70%", "82%", "94%"]);
    rerender(<TessarindTable data={[]} columns={columns} />);
    expect(screen.getByRole("cell", { name: "No results found." })).toHaveAttribute("colspan", "3");
  });

  it("toggles a row's selection and reports the click", async () => {
    const onRowClick = vi.fn();
    render(
      <TessarindTable
        data={rows}
        columns={columns}
        enableRowSelection
        onRowClick={onRowClick}
        getRowId={(r) => r.id}
      />,
    );
    const row = screen.getByText("Bianca").closest("tr")!;
    await userEvent.click(row);
    expect(row).toHaveAttribute("aria-selected", "true");
    expect(onRowClick).toHaveBeenCalledWith(rows[2]);
    await userEvent.click(row);
    expect(row).toHaveAttribute("aria-selected", "false");
  });

  it("reaches a row that opens on click with Tab and opens it with Enter or Space, but not from a control inside it", async () => {
    const onRowClick = vi.fn();
    const withButton: ColumnDef<Row, unknown>[] = [
      ...columns,
      {
        id: "act",
        header: "Action",
        cell: () => (
          // Controls in a cell keep their clicks to themselves, as the reference links do.
          <button type="button" onClick={(event) => event.stopPropagation()}>
            Act
          </button>
        ),
      },
    ];
    render(<TessarindTable data={rows} columns={withButton} onRowClick={onRowClick} getRowId={(r) => r.id} />);
    const first = screen.getByText("Carter").closest("tr")!;
    // Past the header's sort buttons.
    for (let i = 0; i < 5 && document.activeElement !== first; i++) await userEvent.tab();
    expect(first).toHaveFocus();
    await userEvent.keyboard("{Enter}");
    expect(onRowClick).toHaveBeenLastCalledWith(rows[0]);
    await userEvent.tab();
    expect(within(first).getByRole("button", { name: "Act" })).toHaveFocus();
    await userEvent.keyboard("{Enter}");
    expect(onRowClick).toHaveBeenCalledTimes(1);
    await userEvent.tab();
    await userEvent.keyboard(" ");
    expect(onRowClick).toHaveBeenLastCalledWith(rows[1]);
    expect(onRowClick).toHaveBeenCalledTimes(2);
  });
});

describe("TessarindTablePlain", () => {
  it("has no sort controls but still states each header's sort", () => {
    render(<TessarindTablePlain data={rows} columns={columns} initialSorting={[{ id: "score", desc: false }]} />);
    expect(screen.queryAllByRole("button")).toHaveLength(0);
    expect(screen.getByRole("columnheader", { name: "Score" })).toHaveAttribute("aria-sort", "ascending");
    expect(names()).toEqual(["Carter", "Bianca", "avery"]);
  });

  it("keeps a value on one line, shows a cut one whole in its tooltip, and gives columns room", async () => {
    const long = "theo.brandt@example.com, a value far wider than its column";
    render(
      <TessarindTablePlain
        data={[{ id: "a", name: long, score: 1 }]}
        columns={[
          { id: "name", header: "Name", accessorKey: "name" },
          { id: "score", header: "Score", accessorKey: "score", size: 40 },
        ]}
      />,
    );
    const [nameHeader, scoreHeader] = screen.getAllByRole("columnheader");
    expect(nameHeader!.style.minWidth).toBe("112px");
    expect(scoreHeader!.style.minWidth).toBe("");
    const value = screen.getByText(long);
    expect(value).toHaveClass("truncate");

    // jsdom lays nothing out: say how wide the value is and how wide its cell.
    Object.defineProperty(value, "scrollWidth", { configurable: true, value: 500 });
    Object.defineProperty(value, "clientWidth", { configurable: true, value: 320 });
    await userEvent.hover(value);
    expect(value).toHaveAttribute("title", long);
    Object.defineProperty(value, "scrollWidth", { configurable: true, value: 320 });
    await userEvent.unhover(value);
    await userEvent.hover(value);
    expect(value).not.toHaveAttribute("title");
  });
});
