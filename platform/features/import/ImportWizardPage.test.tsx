import { createRootRoute, createRoute } from "@tanstack/react-router";
import { configure, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import "@testing-library/jest-dom/vitest";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { contactImportSearch } from "@/app/search";
import { chooseOption } from "@/components/ui/select-testing";
import { API, serviceStandIn } from "@/components/testing/service";
import { renderRoutes } from "@/components/testing/app";

const toasts: string[] = [];
vi.mock("sonner", () => ({
  toast: { error: (m: string) => toasts.push(`error: ${m}`), success: (m: string) => toasts.push(`success: ${m}`) },
}));
const { ImportWizardPage } = await import("./ImportWizardPage");

// The first screen of a file waits for its code to load; a busy machine takes longer than a second.
configure({ asyncUtilTimeout: 5000 });

const server = serviceStandIn({ popups: true });
beforeEach(() => {
  toasts.length = 0;
});

const definitions = [
  { id: "fd_first", key: "first_name", label: "First Name", dataType: "text", targetObjectType: "contact" },
  { id: "fd_email", key: "email", label: "Email", dataType: "email", targetObjectType: "contact" },
  { id: "fd_born", key: "born", label: "Born", dataType: "date", targetObjectType: "contact" },
];

const columns = [
  { id: "col_name", columnHeader: "Name", columnIndex: 0, status: "unmapped", suggestedFacetDefinitionId: "fd_first" },
  { id: "col_mail", columnHeader: "E-mail", columnIndex: 1, status: "unmapped", facetDefinitionId: null },
  { id: "col_born", columnHeader: "Born", columnIndex: 2, status: "unmapped" },
  { id: "col_note", columnHeader: "Note", columnIndex: 3, status: "unmapped" },
];

/** A stand-in for the service's import endpoints, holding one import. */
function serve(initial: { status: string; totalRows?: number; found?: boolean } = { status: "pending_mapping" }) {
  const state = {
    import: { id: "imp_1", fileName: "people.csv", targetObjectType: "contact", totalRows: 3, ...initial } as Record<
      string,
      unknown
    >,
    columns: structuredClone(columns) as Record<string, unknown>[],
    requests: [] as { method: string; path: string; body?: unknown }[],
    failValidate: false,
    failUpload: null as null | { status: number; body: object | string },
    /** Holds the upload's answer until the test lets it go. */
    uploadGate: null as null | Promise<void>,
  };
  const detail = () => ({ import: state.import, columns: state.columns });
  server.use(
    http.get(`${API}/workspace/preferences`, () => HttpResponse.json({})),
    http.get(`${API}/facets`, () => HttpResponse.json(definitions)),
    http.get(`${API}/imports/imp_1`, () =>
      initial.found === false
        ? HttpResponse.json({ message: "Not found" }, { status: 404 })
        : HttpResponse.json(detail()),
    ),
    http.get(`${API}/imports/imp_1/preview`, () =>
      HttpResponse.json({
        rows: [
          ["Ann", "ann@example.com", "2024-01-05", ""],
          ["Bo", "bo@", "05/01/2024", ""],
          ["Ann", "cy@example.com", "2024-01-05", "  "],
          ["Di", "di@example.com", "1990-12-31", ""],
        ].map((cells, row) => ({
          rowNumber: row + 1,
          cells: cells.map((rawValue, i) => ({ importColumnId: columns[i]!.id, rawValue })),
        })),
      }),
    ),
    http.post(`${API}/imports/upload`, async ({ request }) => {
      const form = await request.formData();
      state.requests.push({
        method: "POST",
        path: "/imports/upload",
        body: { file: form.has("file"), targetObjectType: form.get("targetObjectType") },
      });
      await state.uploadGate;
      if (state.failUpload)
        return HttpResponse.json(state.failUpload.body as object, { status: state.failUpload.status });
      return HttpResponse.json({ import: state.import });
    }),
    http.patch(`${API}/imports/imp_1/columns`, async ({ request }) => {
      const body = (await request.json()) as { columns: Record<string, unknown>[] };
      state.requests.push({ method: "PATCH", path: "/imports/imp_1/columns", body });
      state.columns = state.columns.map((c) => ({ ...c, ...body.columns.find((b) => b.id === c.id) }));
      return HttpResponse.json(detail());
    }),
    http.post(`${API}/imports/imp_1/validate`, () => {
      state.requests.push({ method: "POST", path: "/imports/imp_1/validate" });
      if (state.failValidate) return HttpResponse.json({}, { status: 500 });
      state.import = { ...state.import, status: "pending_review" };
      state.columns = state.columns.map((c) =>
        c.id === "col_mail"
          ? { ...c, validCellCount: 3, failedCellCount: 1 }
          : c.status === "mapped"
            ? { ...c, validCellCount: 4, failedCellCount: 0 }
            : c,
      );
      return HttpResponse.json(detail());
    }),
    http.get(`${API}/imports/imp_1/columns/:columnId/values`, ({ params }) => {
      const values: Record<string, unknown[]> = {
        col_mail: [
          { rawValue: "di@example.com", status: "valid", rowCount: 1 },
          { rawValue: "bo@", status: "failed", errorMessage: "Not an e-mail address", rowCount: 1 },
          { rawValue: "ann@example.com", status: "valid", rowCount: 2 },
        ],
        col_born: [
          { rawValue: "2024-01-05", status: "valid", rowCount: 2 },
          { rawValue: "05/01/2024", status: "valid", rowCount: 1 },
        ],
        col_name: [],
      };
      const column = state.columns.find((c) => c.id === params.columnId)!;
      return HttpResponse.json({ column, values: values[params.columnId as string] ?? [] });
    }),
    http.post(`${API}/imports/imp_1/confirm`, async ({ request }) => {
      state.requests.push({ method: "POST", path: "/imports/imp_1/confirm", body: await request.json() });
      state.import = { ...state.import, status: "processing", processedRows: 0 };
      return HttpResponse.json(detail());
    }),
    http.post(`${API}/imports/imp_1/cancel`, () => {
      state.requests.push({ method: "POST", path: "/imports/imp_1/cancel" });
      state.import = { ...state.import, status: "cancelled" };
      return HttpResponse.json({ import: state.import });
    }),
  );
  return state;
}

function renderWizard(path = "/contacts/import") {
  const root = createRootRoute();
  const page = createRoute({
    getParentRoute: () => root,
    path: "contacts/import",
    validateSearch: contactImportSearch,
    component: ImportWizardPage,
  });
  const others = ["contacts", "settings/import-history"].map((p) =>
    createRoute({ getParentRoute: () => root, path: p, component: () => <p>{p}</p> }),
  );
  return renderRoutes(root.addChildren([page, ...others]), { path: path }).router;
}

const currentStep = () =>
  within(screen.getByRole("list", { name: "Import steps" }))
    .getAllByRole("listitem")
    .find((item) => item.getAttribute("aria-current") === "step")?.textContent;

describe("entering the wizard", () => {
  it.each([
    { status: "pending_mapping", heading: "Map columns", step: "2Map columns" },
    { status: "pending_review", heading: "Review values", step: "3Review values" },
    { status: "processing", heading: "Importing...", step: "5Import" },
    { status: "completed", heading: "Import complete", step: "5Import" },
    { status: "failed", heading: "Import failed", step: "5Import" },
    { status: "cancelled", heading: "Import cancelled", step: "5Import" },
    { status: "something_new", heading: "Upload CSV file", step: "1Upload" },
  ])("an import that is $status opens at $heading", async ({ status, heading, step }) => {
    serve({ status });
    renderWizard("/contacts/import?importId=imp_1");
    expect(await screen.findByRole("heading", { level: 2, name: heading })).toBeInTheDocument();
    expect(currentStep()).toBe(step);
  });

  it("an import the service does not know starts over at the upload", async () => {
    serve({ status: "pending_review", found: false });
    renderWizard("/contacts/import?importId=imp_1");
    expect(await screen.findByRole("heading", { name: "Upload CSV file" })).toBeInTheDocument();
  });

  it("shows where it is: past steps checked, later ones not, and a way back to the contacts", async () => {
    serve({ status: "pending_review" });
    renderWizard("/contacts/import?importId=imp_1");
    await screen.findByRole("heading", { level: 2, name: "Review values" });
    const items = within(screen.getByRole("list", { name: "Import steps" })).getAllByRole("listitem");
    expect(items.map((item) => item.textContent)).toEqual([
      "Upload (done)",
      "Map columns (done)",
      "3Review values",
      "4Confirm",
      "5Import",
    ]);
    const crumbs = screen.getByRole("navigation", { name: "Breadcrumb" });
    expect(within(crumbs).getByRole("link", { name: "Contacts" })).toHaveAttribute("href", "/contacts");
  });
});

describe("uploading", () => {
  const pick = async (file: File) => {
    const user = userEvent.setup({ applyAccept: false });
    await user.upload(screen.getByLabelText("CSV file"), file);
  };

  it.each([
    { name: "people.xlsx", type: "application/vnd.ms-excel" },
    { name: "PEOPLE.CSV", type: "" },
  ])("refuses $name without sending it", async ({ name, type }) => {
    const file = new File(["a"], name, { type });
    const state = serve();
    renderWizard();
    await screen.findByRole("heading", { name: "Upload CSV file" });
    await pick(file);
    expect(toasts).toEqual(["error: Please upload a CSV file"]);
    expect(state.requests).toEqual([]);
  });

  it("sends the file as a contact import and goes on to the mapping of the new import", async () => {
    const state = serve();
    const router = renderWizard();
    expect(
      await screen.findByRole("button", { name: "Drop your CSV file here, or click to browse" }),
    ).toHaveAccessibleDescription("Maximum file size: 50MB");
    await pick(new File(["Name\nAnn"], "PEOPLE.CSV", { type: "text/csv" }));
    expect(await screen.findByRole("heading", { name: "Map columns" })).toBeInTheDocument();
    expect(state.requests).toEqual([
      { method: "POST", path: "/imports/upload", body: { file: true, targetObjectType: "contact" } },
    ]);
    expect(toasts).toEqual(["success: CSV uploaded successfully"]);
    expect(router.state.location.search).toEqual({ importId: "imp_1" });
  });

  it("ignores another file while the first is uploading", async () => {
    const state = serve();
    let release = () => {};
    state.uploadGate = new Promise<void>((resolve) => (release = resolve));
    renderWizard();
    await screen.findByRole("heading", { name: "Upload CSV file" });
    await pick(new File(["a"], "first.csv", { type: "text/csv" }));
    const zone = await screen.findByRole("button", { name: "Uploading and parsing..." });
    expect(zone).toHaveAttribute("aria-busy", "true");
    await pick(new File(["b"], "second.csv", { type: "text/csv" }));
    release();
    await screen.findByRole("heading", { name: "Map columns" });
    expect(state.requests.filter((r) => r.path === "/imports/upload")).toHaveLength(1);
  }, 15_000);

  it.each([
    [{ status: 413, body: { message: "The file is larger than 50 MB." } }, "error: The file is larger than 50 MB."],
    [{ status: 500, body: {} }, "error: {}"],
    [{ status: 500, body: "" }, "error: Upload failed"],
  ])("a refused upload says why and stays (%#)", async (failure, toast) => {
    const state = serve();
    state.failUpload = failure;
    renderWizard();
    await screen.findByRole("heading", { name: "Upload CSV file" });
    await pick(new File(["a"], "people.csv", { type: "text/csv" }));
    await waitFor(() => expect(toasts).toEqual([toast]));
    expect(screen.getByRole("heading", { name: "Upload CSV file" })).toBeInTheDocument();
  });
});

describe("mapping, reviewing and confirming", () => {
  const pickerOf = (header: string) => screen.getByRole("combobox", { name: `Field for ${header}` });

  it("maps with samples and suggestions, saves skipped apart from unmapped, and reviews the raw values", async () => {
    const state = serve();
    renderWizard("/contacts/import?importId=imp_1");
    await screen.findByRole("heading", { level: 2, name: "Map columns" });
    const user = userEvent.setup();

    // Three distinct non-empty samples, in file order, dates as written.
    const rowOf = (header: string) => pickerOf(header).closest("li")!;
    await waitFor(() => expect(within(rowOf("Name")).getByText("Ann, Bo, Di")).toBeInTheDocument());
    expect(within(rowOf("Born")).getByText("2024-01-05, 05/01/2024, 1990-12-31")).toBeInTheDocument();
    expect(within(rowOf("Note")).getByText("No sample values")).toBeInTheDocument();
    // The service's suggestion is taken; the others wait for a choice.
    expect(pickerOf("Name")).toHaveTextContent("First Name");
    expect(pickerOf("E-mail")).toHaveTextContent("Select field...");

    // A field another column has is offered but disabled.
    await user.click(pickerOf("E-mail"));
    const taken = await screen.findByRole("option", { name: "First Name" });
    expect(taken).toHaveAttribute("aria-disabled", "true");
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual([
      "Skip this column",
      "First Name",
      "Email",
      "Born",
      "+ Create new field",
    ]);
    await user.click(screen.getByRole("option", { name: "Email" }));
    await chooseOption(user, pickerOf("Born"), "Born");
    await chooseOption(user, pickerOf("Born"), "Skip this column");
    await chooseOption(user, pickerOf("Born"), "Born");
    await chooseOption(user, pickerOf("Note"), "Skip this column");

    await user.click(screen.getByRole("button", { name: "Review values" }));
    await screen.findByRole("heading", { level: 2, name: "Review values" });
    expect(state.requests.slice(0, 2)).toEqual([
      {
        method: "PATCH",
        path: "/imports/imp_1/columns",
        body: {
          columns: [
            { id: "col_name", facetDefinitionId: "fd_first", status: "mapped" },
            { id: "col_mail", facetDefinitionId: "fd_email", status: "mapped" },
            { id: "col_born", facetDefinitionId: "fd_born", status: "mapped" },
            { id: "col_note", facetDefinitionId: null, status: "skipped" },
          ],
        },
      },
      { method: "POST", path: "/imports/imp_1/validate" },
    ]);

    // The mapped columns, the first chosen; an empty column says so.
    const list = screen.getByRole("region", { name: "Columns" });
    const buttons = within(list).getAllByRole("button");
    expect(buttons.map((b) => b.textContent)).toEqual([
      "Name → First Name 4 valid",
      "E-mail → Email 3 valid 1 invalid",
      "Born → Born 4 valid",
    ]);
    expect(buttons[0]).toHaveAttribute("aria-pressed", "true");
    expect(await screen.findByText("No values in this column")).toBeInTheDocument();

    // Values in order of their text, the failed one with its reason.
    await user.click(buttons[1]!);
    const pane = await screen.findByRole("region", { name: "Values of E-mail" });
    await within(pane).findByText("3 unique values");
    expect(within(pane).getByText("1 invalid")).toBeInTheDocument();
    expect(
      within(pane)
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(["ann@example.com2 rows", "bo@Not an e-mail address1 row", "di@example.com1 row"]);

    // A cell that reads like a date is shown as the file has it.
    await user.click(buttons[2]!);
    const born = await screen.findByRole("region", { name: "Values of Born" });
    expect(await within(born).findByText("2024-01-05")).toBeInTheDocument();
    expect(within(born).getByText("05/01/2024")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Continue" }));
    await screen.findByRole("heading", { name: "Confirm import" });
    expect(screen.getByText("Review the summary and start importing 3 rows.")).toBeInTheDocument();
    const summary = screen.getByLabelText("Summary");
    expect(
      within(summary)
        .getAllByRole("definition")
        .map((d) => d.textContent),
    ).toEqual(["3", "3", "11", "1"]);
    expect(screen.getByRole("radio", { name: "Skip duplicate rows" })).toBeChecked();
    await user.click(screen.getByRole("radio", { name: "Update existing records" }));
    await user.click(screen.getByRole("checkbox", { name: "Create missing select options from CSV values" }));
    await user.click(screen.getByRole("button", { name: "Import 3 rows" }));

    expect(await screen.findByRole("heading", { name: "Importing..." })).toBeInTheDocument();
    expect(state.requests.at(-1)).toEqual({
      method: "POST",
      path: "/imports/imp_1/confirm",
      body: { duplicateStrategy: "update", createMissingSelectOptions: true },
    });
    expect(toasts).toEqual(["success: Import processing started"]);
    expect(screen.getByRole("progressbar", { name: "Import progress" })).toHaveAttribute("aria-valuenow", "0");
    expect(screen.getByText("0 of 3 rows processed (0%)")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Cancel import" })).toBeInTheDocument();
  }, 30_000);

  it("a column left alone is saved unmapped; a failed validation stays on the mapping", async () => {
    const state = serve();
    state.failValidate = true;
    renderWizard("/contacts/import?importId=imp_1");
    await screen.findByRole("heading", { level: 2, name: "Map columns" });
    const user = userEvent.setup();
    await waitFor(() => expect(pickerOf("Name")).toHaveTextContent("First Name"));
    await user.click(screen.getByRole("button", { name: "Review values" }));
    await waitFor(() => expect(toasts).toEqual(["error: {}"]));
    expect(screen.getByRole("heading", { level: 2, name: "Map columns" })).toBeInTheDocument();
    const saved = (state.requests[0]!.body as { columns: { status: string }[] }).columns;
    expect(saved.map((c) => c.status)).toEqual(["mapped", "unmapped", "unmapped", "unmapped"]);
  }, 15_000);

  it("a running import can be cancelled from its progress", async () => {
    const state = serve({ status: "processing" });
    renderWizard("/contacts/import?importId=imp_1");
    await screen.findByRole("heading", { name: "Importing..." });
    await userEvent.setup().click(screen.getByRole("button", { name: "Cancel import" }));
    expect(await screen.findByRole("heading", { name: "Import cancelled" })).toBeInTheDocument();
    expect(state.requests).toEqual([{ method: "POST", path: "/imports/imp_1/cancel" }]);
    expect(toasts).toEqual(["success: Import cancelled"]);
    expect(screen.queryByRole("button", { name: "Cancel import" })).toBeNull();
  });

  it("an import without rows shows 0 of 0 and offers the way on once finished", async () => {
    serve({ status: "completed", totalRows: 0 });
    renderWizard("/contacts/import?importId=imp_1");
    await screen.findByRole("heading", { name: "Import complete" });
    expect(screen.getByText("0 of 0 rows processed (0%)")).toBeInTheDocument();
    expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "0");
    expect(screen.queryByRole("button", { name: "Cancel import" })).toBeNull();
    expect(screen.getByRole("link", { name: "View import history" })).toHaveAttribute(
      "href",
      "/settings/import-history",
    );
    expect(screen.getByRole("button", { name: "Go to contacts" })).toBeInTheDocument();
  });
});
