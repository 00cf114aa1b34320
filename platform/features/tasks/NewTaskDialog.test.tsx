import { cleanup, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@testing-library/jest-dom/vitest";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { chooseOption, optionNames, preparePopups } from "@/components/ui/select-testing";
import { renderInApp } from "@/components/testing/app";

const toasts: string[] = [];
vi.mock("sonner", () => ({
  toast: { error: (m: string) => toasts.push(`error: ${m}`), success: (m: string) => toasts.push(m) },
}));
const { TessarindNewTaskDialog } = await import("./NewTaskDialog");

beforeAll(preparePopups);
beforeEach(() => {
  toasts.length = 0;
});
afterEach(cleanup);

function renderDialog(create: (body: Record<string, unknown>) => Promise<unknown>, links = {}) {
  const onCreated = vi.fn();
  const onOpenChange = vi.fn();
  renderInApp(() => (
    <TessarindNewTaskDialog open onOpenChange={onOpenChange} onCreated={onCreated} create={create} {...links} />
  ));
  return { onCreated, onOpenChange };
}

describe("New task", { timeout: 20_000 }, () => {
  it("asks for a title, then sends the signed-in member as assignee, the links and nulls for what was left empty", async () => {
    const user = userEvent.setup();
    const sent: unknown[] = [];
    const { onCreated, onOpenChange } = renderDialog(
      async (body) => {
        sent.push(body);
        return { id: "ts_new", title: body.title, status: "todo" };
      },
      { contactId: "ct_1" },
    );
    const assignee = await screen.findByRole("combobox", { name: "Assignee" });
    expect(assignee).toHaveTextContent("Ada Lovelace");

    await user.click(screen.getByRole("button", { name: "Create" }));
    expect(await screen.findByText("Title is required")).toBeInTheDocument();
    expect(sent).toEqual([]);

    await user.type(screen.getByRole("textbox", { name: "Title" }), "  Call back  ");
    await user.click(assignee);
    expect(optionNames()).toEqual(["None", "Ada Lovelace", "Alan Turing"]);
    await user.click(screen.getByRole("option", { name: "Alan Turing" }));
    // Mod+Enter submits from anywhere in the dialog.
    await user.keyboard("{Control>}{Enter}{/Control}");

    await waitFor(() => expect(onCreated).toHaveBeenCalledWith(expect.objectContaining({ id: "ts_new" })));
    expect(sent).toEqual([
      {
        title: "Call back",
        description: null,
        dueDate: null,
        assigneeWorkspaceUserId: "wu_alan",
        linkedContactId: "ct_1",
        linkedOpportunityId: null,
      },
    ]);
    expect(toasts).toEqual(["Task created."]);
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("sends null for the assignee None", async () => {
    const user = userEvent.setup();
    const sent: Record<string, unknown>[] = [];
    renderDialog(async (body) => (sent.push(body), { id: "ts_1" }), { opportunityId: "op_1" });
    await user.type(await screen.findByRole("textbox", { name: "Title" }), "Send quote");
    await user.type(screen.getByRole("textbox", { name: "Description" }), "With the discount");
    await chooseOption(user, screen.getByRole("combobox", { name: "Assignee" }), "None");
    await user.click(screen.getByRole("button", { name: "Create" }));
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]).toMatchObject({
      description: "With the discount",
      assigneeWorkspaceUserId: null,
      linkedContactId: null,
      linkedOpportunityId: "op_1",
    });
  });

  const failures: { name: string; answer: () => Promise<unknown>; toast: string }[] = [
    { name: "an empty answer", answer: async () => null, toast: "error: Failed to create task." },
    {
      name: "a refusal with a message",
      answer: () => Promise.reject(new Error("Contact not found")),
      toast: "error: Contact not found",
    },
    { name: "a refusal without one", answer: () => Promise.reject({}), toast: "error: Something went wrong." },
  ];
  it.each(failures)("reports $name and stays open", async ({ answer, toast }) => {
    const user = userEvent.setup();
    const { onCreated, onOpenChange } = renderDialog(answer);
    await user.type(await screen.findByRole("textbox", { name: "Title" }), "Follow up");
    await user.click(screen.getByRole("button", { name: "Create" }));
    await waitFor(() => expect(toasts).toEqual([toast]));
    expect(onCreated).not.toHaveBeenCalled();
    expect(onOpenChange).not.toHaveBeenCalledWith(false);
    expect(screen.getByRole("textbox", { name: "Title" })).toHaveValue("Follow up");
  });
});
