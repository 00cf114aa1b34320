import { cleanup, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { preparePopups } from "@/components/ui/select-testing";
import { TaskDetailContent } from "./TaskDetailContent";
import { API, renderInApp } from "@/components/testing/app";
import type { Task, TaskChanges } from "./types";

const server = setupServer(http.get(`${API}/activities`, () => HttpResponse.json({ items: [] })));
beforeAll(() => {
  preparePopups();
  server.listen({ onUnhandledRequest: "error" });
});
afterEach(cleanup);
afterAll(() => server.close());

const TASK: Task = {
  id: "ts_1",
  title: "Call Ada",
  description: "About the invoice",
  status: "todo",
  dueDate: new Date("2026-03-01T00:00:00.000Z"),
  assigneeWorkspaceUserId: "wu_alan",
  linkedContactId: null,
  createdAt: new Date("2026-02-20T10:00:00.000Z"),
  updatedAt: new Date("2026-02-21T10:00:00.000Z"),
  createdByWorkspaceUserId: "wu_ada",
  updatedByWorkspaceUserId: null,
};

async function renderContent(task: Task = TASK, answer = true) {
  const sent: TaskChanges[] = [];
  const onUpdate = vi.fn(async (changes: TaskChanges) => {
    sent.push(changes);
    return answer;
  });
  renderInApp(() => <TaskDetailContent task={task} variant="panel" onUpdate={onUpdate} />);
  const title = await screen.findByRole("textbox", { name: "Task" });
  return { sent, title, user: userEvent.setup() };
}

describe("the title box", () => {
  const cases: {
    name: string;
    keys: (box: HTMLElement) => string;
    leave: "enter" | "tab" | "escape";
    sent: TaskChanges[];
    shown: string;
  }[] = [
    {
      name: "Enter saves the trimmed title once",
      keys: () => "  Call Ada today ",
      leave: "enter",
      sent: [{ title: "Call Ada today" }],
      shown: "  Call Ada today ",
    },
    {
      name: "leaving with Tab saves it",
      keys: () => " Email Ada",
      leave: "tab",
      sent: [{ title: "Email Ada" }],
      shown: " Email Ada",
    },
    { name: "Escape reverts and sends nothing", keys: () => "Nonsense", leave: "escape", sent: [], shown: "Call Ada" },
    { name: "an emptied title reverts", keys: () => "   ", leave: "enter", sent: [], shown: "Call Ada" },
    {
      name: "an unchanged title sends nothing",
      keys: () => "  Call Ada  ",
      leave: "enter",
      sent: [],
      shown: "Call Ada",
    },
  ];
  it.each(cases)("$name", async ({ keys, leave, sent: expected, shown }) => {
    const { sent, title, user } = await renderContent();
    await user.clear(title);
    await user.type(title, keys(title));
    if (leave === "enter") await user.keyboard("{Enter}");
    else if (leave === "escape") await user.keyboard("{Escape}");
    else await user.tab();
    expect(title).not.toHaveFocus();
    // Leaving again (the box blurred by Enter, then the page clicked) must not send a second time.
    await user.click(document.body);
    await waitFor(() => expect(sent).toEqual(expected));
    expect(title).toHaveValue(shown);
  });

  it("shows the stored title again when the save is refused", async () => {
    const { sent, title, user } = await renderContent(TASK, false);
    await user.clear(title);
    await user.type(title, "Refused{Enter}");
    await waitFor(() => expect(sent).toEqual([{ title: "Refused" }]));
    await waitFor(() => expect(title).toHaveValue("Call Ada"));
  });
});

describe("the description box", () => {
  const cases: { name: string; text: string; escape?: boolean; sent: TaskChanges[] }[] = [
    { name: "a changed text is saved trimmed", text: " About the quote ", sent: [{ description: "About the quote" }] },
    { name: "an emptied one is saved as null", text: "   ", sent: [{ description: null }] },
    { name: "the same text sends nothing", text: "About the invoice ", sent: [] },
    { name: "Escape reverts", text: "Scrap this", escape: true, sent: [] },
  ];
  it.each(cases)("$name", async ({ text, escape, sent: expected }) => {
    const { sent, user } = await renderContent();
    const box = screen.getByRole("textbox", { name: "Description" });
    await user.clear(box);
    await user.type(box, text);
    if (escape) await user.keyboard("{Escape}");
    else await user.click(document.body);
    await waitFor(() => expect(sent).toEqual(expected));
    if (escape) expect(box).toHaveValue("About the invoice");
  });
});

describe("properties", () => {
  it("reads the due date from its UTC day, the people by name, and offers to clear the date", async () => {
    const { sent, user } = await renderContent();
    const properties = screen.getByRole("region", { name: "Properties" });
    expect(within(properties).getByRole("button", { name: "Due date" })).toHaveTextContent("Mar 1, 2026");
    expect(within(properties).getByRole("button", { name: "Assignee: Alan Turing" })).toHaveTextContent("AT");
    expect(within(properties).getByRole("button", { name: "Status: To Do" })).toBeInTheDocument();
    expect(within(properties).getByText("Feb 20, 2026")).toBeInTheDocument();
    expect(within(properties).getByText("Ada Lovelace")).toBeInTheDocument();
    expect(within(properties).getByText("—")).toBeInTheDocument();
    expect(within(properties).queryByText("Contact")).toBeNull();

    await user.click(within(properties).getByRole("button", { name: "Clear date" }));
    await user.click(within(properties).getByRole("button", { name: "Status: To Do" }));
    await user.click(await screen.findByRole("menuitem", { name: "Completed" }));
    await user.click(within(properties).getByRole("button", { name: "Assignee: Alan Turing" }));
    // A removed member is not offered: the service would refuse them.
    expect((await screen.findAllByRole("menuitem")).map((item) => item.textContent)).toEqual([
      "Unassigned",
      "ALAda Lovelace",
      "ATAlan Turing",
    ]);
    await user.click(screen.getByRole("menuitem", { name: "Unassigned" }));
    expect(sent).toEqual([{ dueDate: null }, { status: "completed" }, { assigneeWorkspaceUserId: null }]);
  });

  it("shows Not set without a due date, and Unknown for a creator it cannot find", async () => {
    await renderContent({
      ...TASK,
      dueDate: null,
      assigneeWorkspaceUserId: null,
      createdByWorkspaceUserId: "wu_unknown",
    });
    const properties = screen.getByRole("region", { name: "Properties" });
    expect(within(properties).getByRole("button", { name: "Due date" })).toHaveTextContent("Not set");
    expect(within(properties).queryByRole("button", { name: "Clear date" })).toBeNull();
    expect(within(properties).getByRole("button", { name: "Assignee: Unassigned" })).toBeInTheDocument();
    expect(within(properties).getByText("Unknown")).toBeInTheDocument();
  });
});
