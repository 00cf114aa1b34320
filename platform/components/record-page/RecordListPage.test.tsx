import { cleanup, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@testing-library/jest-dom/vitest";
import { describe, expect, it, vi } from "vitest";
import { queryKeys } from "@/app/query-keys";
import type { FilterFieldDefinition, StoredFilter } from "@/components/filter-bar";
import { DEFAULT_DISPLAYS, type Display } from "@/components/view-bar/views";
import { renderInApp, seededClient } from "@/components/testing/app";
import { serviceStandIn } from "@/components/testing/service";
import { RecordListPage, type RecordListPageProps } from "./RecordListPage";

// Every read is answered from the seeded cache: a request would be a fault.
serviceStandIn();

const FIELDS: FilterFieldDefinition[] = [{ id: "name", label: "Name", dataType: "text" }];
const NAME_FILTER: StoredFilter = { facetDefinitionId: "name", operator: "contains", value: "Ada" };
const DISPLAY = DEFAULT_DISPLAYS.contact;
const WIDER: Display = { ...DISPLAY, columns: [...DISPLAY.columns, { id: "extra" }] };

function show(props: Partial<RecordListPageProps> = {}) {
  const client = seededClient();
  client.setQueryData(queryKeys.views.list({ targetObjectType: "contact" }), []);
  const all: RecordListPageProps = {
    title: "Contacts",
    actions: <button type="button">New contact</button>,
    targetObjectType: "contact",
    fields: FIELDS,
    filters: [],
    onFiltersChange: () => {},
    logic: "and",
    onLogicChange: () => {},
    display: DISPLAY,
    defaultDisplay: DISPLAY,
    onSelectView: () => {},
    onClear: () => {},
    children: <p>the list</p>,
    ...props,
  };
  renderInApp(() => <RecordListPage {...all} />, client);
}

const before = (a: HTMLElement, b: HTMLElement) => !!(a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING);

describe("record list page", () => {
  it.each([
    { case: "no filters", props: {}, row: false },
    { case: "a filter", props: { filters: [NAME_FILTER] }, row: true },
    { case: "a row that always shows", props: { alwaysShowFilterRow: true }, row: true },
  ])("shows the filter row with $case: $row", async ({ props, row }) => {
    show(props);
    expect(await screen.findByText("the list")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Filter" })).toBeInTheDocument();
    expect(!!screen.queryByRole("button", { name: "Add filter" })).toBe(row);
  });

  it("keeps the title in a breadcrumb landmark only when asked", async () => {
    show({ breadcrumb: true });
    const heading = await screen.findByRole("heading", { level: 1, name: "Contacts" });
    expect(screen.getByRole("navigation", { name: "Breadcrumb" })).toContainElement(heading);
    cleanup();
    show();
    await screen.findByRole("heading", { level: 1, name: "Contacts" });
    expect(screen.queryByRole("navigation", { name: "Breadcrumb" })).toBeNull();
  });

  it("puts the view controls in the view bar without filters, and in the filter row with them", async () => {
    show({ display: WIDER });
    const clear = await screen.findByRole("button", { name: "Clear" });
    expect(before(clear, screen.getByRole("button", { name: "Filter" }))).toBe(true);
    cleanup();

    show({ filters: [NAME_FILTER] });
    const moved = await screen.findByRole("button", { name: "Clear" });
    expect(before(screen.getByRole("button", { name: "Add filter" }), moved)).toBe(true);
    expect(screen.getAllByRole("button", { name: "Clear" })).toHaveLength(1);
  });

  it("shows the bar's own filters and hands a change back in the stored form", async () => {
    const onFiltersChange = vi.fn();
    show({ filters: [], barFilters: [NAME_FILTER], alwaysShowFilterRow: true, onFiltersChange });
    await userEvent.setup().click(await screen.findByRole("button", { name: "Remove Name filter" }));
    expect(onFiltersChange).toHaveBeenCalledWith([]);
    // The address's filters (none) are what the view controls compare: nothing to save.
    expect(screen.queryByRole("button", { name: "Clear" })).toBeNull();
  });
});
