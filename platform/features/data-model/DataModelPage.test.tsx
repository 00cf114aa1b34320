import { createRootRoute, createRoute } from "@tanstack/react-router";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import "@testing-library/jest-dom/vitest";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { dataModelSearch } from "@/app/search";
import { API, serviceStandIn } from "@/components/testing/service";
import { renderRoutes } from "@/components/testing/app";

const toasts: string[] = [];
vi.mock("sonner", () => ({
  toast: { error: (m: string) => toasts.push(m), success: (m: string) => toasts.push(m) },
}));
const { DataModelPage } = await import("./DataModelPage");

const server = serviceStandIn({ popups: true });
beforeEach(() => {
  toasts.length = 0;
});

const definitions = [
  {
    id: "fd_first",
    key: "first_name",
    label: "First Name",
    dataType: "text",
    targetObjectType: "contact",
    storage: "static_field",
    createdBySystem: true,
    status: "active",
  },
  {
    id: "fd_type",
    key: "type",
    label: "Type",
    dataType: "single_select",
    targetObjectType: "contact",
    storage: "facet_value",
    createdBySystem: true,
    status: "active",
    syncVersion: 7,
    configJson: { options: [{ label: "Lead", value: "lead", color: "amber" }] },
  },
  {
    id: "fd_budget",
    key: "budget",
    label: "Budget",
    dataType: "currency",
    targetObjectType: "contact",
    storage: "facet_value",
    status: "archived",
  },
  {
    id: "fd_owner",
    key: "owner",
    label: "Owner",
    dataType: "reference",
    configJson: { relatedTargetObjectType: "workspace_user", relationMode: "single" },
    targetObjectType: "opportunity",
    storage: "static_field",
    createdBySystem: true,
    status: "active",
  },
];

function serve(options: { failFirst?: boolean; conflict?: string } = {}) {
  const writes: { method: string; path: string; body: unknown }[] = [];
  let failures = options.failFirst ? 2 : 0;
  server.use(
    http.get(`${API}/workspace/preferences`, () => HttpResponse.json({})),
    http.get(`${API}/facets`, ({ request }) => {
      expect(new URL(request.url).searchParams.get("includeArchived")).toBe("true");
      if (failures > 0) {
        failures -= 1;
        return HttpResponse.json({ message: "Database is asleep" }, { status: 500 });
      }
      return HttpResponse.json(definitions);
    }),
    http.post(`${API}/facets`, async ({ request }) => {
      const body = await request.json();
      writes.push({ method: "POST", path: "/facets", body });
      return HttpResponse.json({ id: "fd_new", ...(body as object) });
    }),
    http.patch(`${API}/facets/:id`, async ({ request, params }) => {
      const body = await request.json();
      writes.push({ method: "PATCH", path: `/facets/${params.id}`, body });
      if (options.conflict) return HttpResponse.json({ message: options.conflict }, { status: 409 });
      return HttpResponse.json({ id: params.id, ...(body as object) });
    }),
  );
  return writes;
}

function renderPage(path = "/settings/data-model") {
  const root = createRootRoute();
  const page = createRoute({
    getParentRoute: () => root,
    path: "settings/data-model",
    validateSearch: dataModelSearch,
    component: DataModelPage,
  });
  return renderRoutes(root.addChildren([page]), { path: path }).router;
}

const rowOf = (label: string) => screen.getByText(label, { selector: "span" }).closest("tr")!;

describe("Data model screen", () => {
  it("lists the tab's fields with their type and who edits them, archived last", async () => {
    serve();
    const router = renderPage();
    await screen.findByText("First Name");
    const rows = screen.getAllByRole("row").slice(1);
    expect(rows.map((row) => within(row).getAllByRole("cell")[0]!.textContent)).toEqual([
      "First Name",
      "Type",
      "BudgetArchived",
    ]);
    expect(within(rowOf("First Name")).getByText("System only")).toBeInTheDocument();
    expect(within(rowOf("Type")).getByText("Single Select")).toBeInTheDocument();
    expect(within(rowOf("Type")).getByText("Anyone")).toBeInTheDocument();

    const user = userEvent.setup();
    await user.type(screen.getByPlaceholderText("Search fields..."), "bud");
    expect(screen.getAllByRole("row")).toHaveLength(2);

    await user.click(screen.getByRole("tab", { name: "Opportunities" }));
    expect(router.state.location.search).toEqual({ model: "opportunities" });
    expect(screen.getByPlaceholderText("Search fields...")).toHaveValue("");
    expect(within(rowOf("Owner")).getByText("Referenced Member")).toBeInTheDocument();
  });

  it("shows an error with Try again when the fields cannot be loaded, never an empty list", async () => {
    serve({ failFirst: true });
    renderPage();
    expect(await screen.findByRole("alert", {}, { timeout: 4000 })).toHaveTextContent("Database is asleep");
    expect(screen.queryByText("No fields yet.")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(await screen.findByText("First Name")).toBeInTheDocument();
  });

  it("archives a custom field; system and static fields offer no archiving", async () => {
    const writes = serve();
    const user = userEvent.setup();
    renderPage();
    await screen.findByText("First Name");

    await user.click(screen.getByRole("button", { name: "Open actions for Type" }));
    expect(screen.getByRole("menuitem", { name: "Archive" })).toHaveAttribute("data-disabled");
    expect(screen.getByRole("menuitem", { name: "Edit" })).not.toHaveAttribute("data-disabled");
    await user.keyboard("{Escape}");

    await user.click(screen.getByRole("button", { name: "Open actions for Budget" }));
    expect(screen.getByRole("menuitem", { name: "Edit" })).toHaveAttribute("data-disabled");
    await user.click(screen.getByRole("menuitem", { name: "Unarchive" }));
    await waitFor(() => expect(toasts).toEqual(["Field unarchived."]));
    expect(writes).toEqual([{ method: "PATCH", path: "/facets/fd_budget", body: { status: "active" } }]);
  });

  it("Mod+C opens the dialog, but not while text is selected or in a field", async () => {
    serve();
    const user = userEvent.setup();
    renderPage();
    await screen.findByText("First Name");

    await user.click(screen.getByPlaceholderText("Search fields..."));
    await user.keyboard("{Control>}c{/Control}");
    expect(screen.queryByRole("dialog")).toBeNull();

    const selection = window.getSelection()!;
    selection.selectAllChildren(screen.getByText("First Name"));
    await user.click(document.body);
    selection.selectAllChildren(screen.getByText("First Name"));
    await user.keyboard("{Control>}c{/Control}");
    expect(screen.queryByRole("dialog")).toBeNull();

    selection.removeAllRanges();
    await user.keyboard("{Control>}c{/Control}");
    expect(await screen.findByRole("dialog", { name: "New Field" })).toBeInTheDocument();
  });
});

describe("field dialog", () => {
  it("refuses a taken name while typing, archived fields included, suggesting a free key", async () => {
    serve();
    const user = userEvent.setup();
    renderPage();
    await screen.findByText("First Name");
    await user.click(screen.getByRole("button", { name: "New Field" }));
    await user.type(screen.getByLabelText("Name"), "Budget");
    expect(screen.getByRole("alert")).toHaveTextContent(
      "A field with a similar name already exists. Try a different variation, for example budget_2.",
    );
    expect(screen.getByRole("button", { name: "Create" })).toBeDisabled();
    await user.type(screen.getByLabelText("Name"), " cap");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByRole("button", { name: "Create" })).toBeEnabled();
  });

  it("creates a select field: options added inline, Enter and Escape stay in the option editor, Mod+Enter submits", async () => {
    const writes = serve();
    const user = userEvent.setup();
    renderPage();
    await screen.findByText("First Name");
    await user.click(screen.getByRole("button", { name: "New Field" }));
    const dialog = screen.getByRole("dialog", { name: "New Field" });

    await user.click(within(dialog).getByRole("button", { name: "Create" }));
    expect(within(dialog).getByText("Field name is required")).toBeInTheDocument();
    expect(within(dialog).getByText("Type is required")).toBeInTheDocument();

    await user.type(within(dialog).getByLabelText("Name"), "Temperature");
    await user.click(within(dialog).getByLabelText("Type"));
    await user.type(screen.getByPlaceholderText("Search field types..."), "single");
    await user.click(screen.getByRole("option", { name: "Single Select" }));
    expect(within(dialog).getByText("No options yet. Add one above.")).toBeInTheDocument();

    await user.click(within(dialog).getByRole("button", { name: "Add option" }));
    await user.keyboard("{Enter}");
    expect(within(dialog).getByText("Name is required")).toBeInTheDocument();
    await user.type(within(dialog).getByLabelText("Option name"), "Hot{Enter}");
    await user.click(within(dialog).getByRole("button", { name: "Add option" }));
    await user.type(within(dialog).getByLabelText("Option name"), "Never mind{Escape}");
    expect(screen.getByRole("dialog", { name: "New Field" })).toBeInTheDocument();
    await user.click(within(dialog).getByRole("button", { name: "Add option" }));
    await user.type(within(dialog).getByLabelText("Option name"), "Cold{Control>}{Enter}{/Control}");
    expect(writes).toEqual([]);

    await user.click(within(dialog).getByLabelText("Name"));
    await user.keyboard("{Control>}{Enter}{/Control}");
    await waitFor(() => expect(toasts).toEqual(["Field created."]));
    expect(writes).toEqual([
      {
        method: "POST",
        path: "/facets",
        body: {
          configJson: {
            options: [
              { label: "Hot", color: "gray", value: "hot" },
              { label: "Cold", color: "red", value: "cold" },
            ],
          },
          dataType: "single_select",
          description: "",
          key: "temperature",
          label: "Temperature",
          required: false,
          showOnForm: false,
          targetObjectType: "contact",
        },
      },
    ]);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("edits a select field with its type locked and its options not removable", async () => {
    const writes = serve();
    const user = userEvent.setup();
    renderPage();
    await screen.findByText("First Name");
    await user.click(screen.getByRole("button", { name: "Open actions for Type" }));
    await user.click(screen.getByRole("menuitem", { name: "Edit" }));
    const dialog = screen.getByRole("dialog", { name: "Edit Field" });
    expect(within(dialog).getByLabelText("Type")).toBeDisabled();

    await user.click(within(dialog).getByRole("button", { name: "Actions for Lead" }));
    expect(screen.getByRole("menuitem", { name: "Remove" })).toHaveAttribute("data-disabled");
    await user.click(screen.getByRole("menuitem", { name: "Edit" }));
    const name = within(dialog).getByLabelText("Option name");
    await user.clear(name);
    await user.type(name, "Prospect{Enter}");
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(toasts).toEqual(["Field updated."]));
    expect(writes[0]).toEqual({
      method: "PATCH",
      path: "/facets/fd_type",
      body: {
        label: "Type",
        description: "",
        configJson: { options: [{ label: "Prospect", color: "amber", value: "lead" }] },
        syncVersion: 7,
      },
    });
  });

  it("shows why the service refused an edit made from an older version, and keeps the dialog open", async () => {
    const conflict = "Someone else changed this field since you opened it. Open it again to see their changes.";
    serve({ conflict });
    const user = userEvent.setup();
    renderPage();
    await screen.findByText("First Name");
    await user.click(screen.getByRole("button", { name: "Open actions for Type" }));
    await user.click(screen.getByRole("menuitem", { name: "Edit" }));
    const dialog = screen.getByRole("dialog", { name: "Edit Field" });
    await user.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(toasts).toEqual([conflict]));
    expect(screen.getByRole("dialog", { name: "Edit Field" })).toBeInTheDocument();
    expect(within(dialog).getByRole("button", { name: "Save" })).toBeEnabled();
  });
});
