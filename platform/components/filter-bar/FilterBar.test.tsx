import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import { useState } from "react";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { FilterBar } from "./FilterBar";
import { FilterBarProvider } from "./FilterBarProvider";
import {
  fromStoredFilters,
  toStoredFilters,
  type BarFilter,
  type FilterFieldDefinition,
  type FilterLogic,
} from "./filters";

const API = "http://127.0.0.1:4100";
const server = setupServer(
  http.get(`${API}/workspace/preferences`, () => HttpResponse.json({})),
  http.get(`${API}/workspace/preferences/defaults`, () => HttpResponse.json({ id: "wp", data: {} })),
);
beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
afterEach(cleanup);
afterAll(() => server.close());

const definitions: FilterFieldDefinition[] = [
  { id: "first", label: "First Name", dataType: "text" },
  { id: "owner", label: "Owner", dataType: "text", singular: true },
  {
    id: "tier",
    label: "Tier",
    dataType: "single_select",
    configJson: {
      options: [
        { label: "Silver", value: "silver", order: 2 },
        { label: "Gold", value: "gold", order: 1, color: "amber" },
      ],
    },
  },
];

let current: BarFilter[] = [];
let logic: FilterLogic = "and";
// Like a list screen, the harness keeps filters in their stored form, so ids are remade
// from positions on every change.
function Harness({ initial = [] }: { initial?: BarFilter[] }) {
  const [stored, setStored] = useState(toStoredFilters(initial));
  const filters = fromStoredFilters(stored);
  const setFilters = (next: BarFilter[]) => setStored(toStoredFilters(next));
  const [l, setLogic] = useState<FilterLogic>("and");
  current = filters;
  logic = l;
  return (
    <QueryClientProvider client={createQueryClient()}>
      <FilterBarProvider
        definitions={definitions}
        filters={filters}
        onChange={setFilters}
        logic={l}
        onLogicChange={setLogic}
      >
        <FilterBar />
      </FilterBarProvider>
    </QueryClientProvider>
  );
}
const user = () => userEvent.setup();
const openAddFilter = async (u: ReturnType<typeof user>) => u.click(screen.getByRole("button", { name: "Filter" }));
const fieldItems = () => screen.queryAllByRole("menuitem").map((item) => item.textContent);

describe("FilterBar", () => {
  it("fails outside a provider", () => {
    const quiet = console.error;
    console.error = () => {};
    try {
      expect(() => render(<FilterBar />)).toThrow("useFilterBar must be used within a FilterBarProvider");
    } finally {
      console.error = quiet;
    }
  });

  it("adds a text filter as is with the trimmed text and stops offering a singular field once used", async () => {
    const u = user();
    render(<Harness />);
    await openAddFilter(u);
    expect(fieldItems()).toEqual(["First Name", "Owner", "Tier"]);
    await u.type(screen.getByPlaceholderText("Add filter..."), "zzz");
    expect(screen.getByText("No matching filters")).toBeInTheDocument();
    await u.clear(screen.getByPlaceholderText("Add filter..."));
    await u.click(screen.getByRole("menuitem", { name: /Owner/ }));
    const apply = screen.getByRole("button", { name: "Apply" });
    expect(apply).toBeDisabled();
    await u.type(screen.getByPlaceholderText("Enter owner..."), "  ann  {Enter}");
    expect(current).toEqual([{ id: "filter-0", fieldId: "owner", operator: "eq", value: "ann" }]);
    expect(screen.queryByPlaceholderText("Add filter...")).toBeNull();

    await openAddFilter(u);
    expect(fieldItems()).toEqual(["First Name", "Tier"]);
    await u.keyboard("{Escape}");
    await u.click(screen.getByRole("button", { name: "Remove Owner filter" }));
    await openAddFilter(u);
    expect(fieldItems()).toEqual(["First Name", "Owner", "Tier"]);
  });

  it("builds one select filter per opening: check boxes keep it open, a row click closes it", async () => {
    const u = user();
    render(<Harness />);
    await openAddFilter(u);
    await u.click(screen.getByRole("menuitem", { name: /Tier/ }));
    const options = screen.getAllByRole("option").map((o) => o.textContent);
    expect(options).toEqual(["Gold", "Silver"]);
    await u.click(screen.getByRole("checkbox", { name: "Toggle Gold" }));
    await u.click(screen.getByRole("checkbox", { name: "Toggle Silver" }));
    expect(current).toHaveLength(1);
    expect(current[0]).toMatchObject({ fieldId: "tier", operator: "in", value: ["gold", "silver"] });
    await u.click(screen.getByRole("checkbox", { name: "Toggle Gold" }));
    expect(current[0]).toMatchObject({ operator: "eq", value: "silver" });
    await u.click(screen.getByRole("option", { name: /Gold/ }));
    expect(current).toHaveLength(1);
    expect(current[0]).toMatchObject({ operator: "in", value: ["silver", "gold"] });
    expect(screen.queryByPlaceholderText("Add filter...")).toBeNull();
    expect(screen.getByRole("button", { name: "Value of Tier" })).toHaveTextContent("Silver, Gold");
  });

  it("switches a pill's operator, edits contains without its percent signs, and toggles the logic", async () => {
    const u = user();
    render(
      <Harness
        initial={[
          { id: "a", fieldId: "first", operator: "eq", value: "abc" },
          { id: "b", fieldId: "tier", operator: "eq", value: "gold" },
          { id: "c", fieldId: "gone", operator: "eq", value: "x" },
        ]}
      />,
    );
    expect(screen.getAllByRole("group", { name: / filter$/ }).map((pill) => pill.getAttribute("aria-label"))).toEqual([
      "First Name filter",
      "Tier filter",
    ]);
    await u.click(screen.getByRole("button", { name: "Operator of First Name" }));
    await u.click(await screen.findByRole("menuitem", { name: "contains" }));
    expect(current[0]).toMatchObject({ operator: "like", value: "abc" });
    await u.click(screen.getByRole("button", { name: "Value of First Name" }));
    const input = screen.getByPlaceholderText("Enter first name...");
    expect(input).toHaveValue("abc");
    await u.clear(input);
    await u.type(input, " a%bc {Enter}");
    expect(current[0]).toMatchObject({ operator: "like", value: "%abc%" });
    await u.click(screen.getByRole("button", { name: "Value of First Name" }));
    expect(screen.getByPlaceholderText("Enter first name...")).toHaveValue("abc");
    await u.keyboard("{Escape}");

    const toggle = screen.getByRole("button", { name: "Match any filters" });
    expect(toggle).toHaveTextContent("AND");
    await u.click(toggle);
    expect(logic).toBe("or");
    expect(screen.getByRole("button", { name: "Match all filters" })).toHaveTextContent("OR");
  });

  it("unchecks a select pill down to is, then to no value", async () => {
    const u = user();
    render(<Harness initial={[{ id: "b", fieldId: "tier", operator: "in", value: ["gold", "silver"] }]} />);
    await u.click(screen.getByRole("button", { name: "Value of Tier" }));
    const list = screen.getByRole("listbox");
    await u.click(within(list).getByRole("checkbox", { name: "Toggle Silver" }));
    expect(current[0]).toMatchObject({ operator: "eq", value: "gold" });
    await u.click(within(list).getByRole("checkbox", { name: "Toggle Gold" }));
    expect(current[0]).toMatchObject({ operator: "eq", value: null });
  });
});
