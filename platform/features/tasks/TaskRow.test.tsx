import { cleanup, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import "@testing-library/jest-dom/vitest";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { queryKeys } from "@/app/query-keys";
import { API, renderInApp } from "@/components/testing/app";
import type { Task } from "./types";
import { serviceStandIn } from "@/components/testing/service";

const toasts: string[] = [];
vi.mock("sonner", () => ({
  toast: { error: (m: string) => toasts.push(`error: ${m}`), success: (m: string) => toasts.push(m) },
}));
const { TaskRow } = await import("./TaskRow");

const server = serviceStandIn();
beforeEach(() => {
  toasts.length = 0;
});

const task = (over: Partial<Task>): Task => ({ id: "ts_1", title: "Call Ada", status: "todo", ...over });

async function renderRow(t: Task, onOpen = vi.fn()) {
  const { client } = renderInApp(() => (
    <ul>
      <TaskRow task={t} today="2026-03-10" assigneeInitials="AL" assigneeName="Ada Lovelace" onOpen={onOpen} />
    </ul>
  ));
  const invalidated = vi.spyOn(client, "invalidateQueries");
  await screen.findByRole("listitem", { name: t.title });
  return { onOpen, invalidated };
}

describe("task row", () => {
  const shown: { name: string; t: Partial<Task>; due: string | null; struck: boolean; toggle: string }[] = [
    {
      name: "open, due yesterday",
      t: { dueDate: new Date("2026-03-09T00:00:00Z") },
      due: "Overdue",
      struck: false,
      toggle: "Mark complete",
    },
    {
      name: "completed, due yesterday",
      t: { status: "completed", dueDate: new Date("2026-03-09T00:00:00Z") },
      due: "Mar 9",
      struck: true,
      toggle: "Mark to do",
    },
    {
      name: "open, due today",
      t: { dueDate: "2026-03-10T00:00:00.000Z" },
      due: "Mar 10",
      struck: false,
      toggle: "Mark complete",
    },
    { name: "undated", t: { dueDate: null }, due: null, struck: false, toggle: "Mark complete" },
  ];
  it.each(shown)("$name", async ({ t, due, struck, toggle }) => {
    await renderRow(task(t));
    const row = screen.getByRole("listitem", { name: "Call Ada" });
    expect(within(row).getByRole("button", { name: toggle })).toBeInTheDocument();
    expect(within(row).getByText("Call Ada").className.includes("line-through")).toBe(struck);
    if (due) expect(within(row).getByText(due)).toBeInTheDocument();
    else expect(within(row).queryByText(/Overdue|Mar/)).toBeNull();
    expect(within(row).getByText("AL")).toBeInTheDocument();
  });

  it("completes an open task without opening it, and reopens a completed one", async () => {
    const user = userEvent.setup();
    const sent: unknown[] = [];
    server.use(
      http.patch(`${API}/tasks/:id`, async ({ request, params }) => {
        sent.push([params.id, await request.json()]);
        return HttpResponse.json({ id: params.id });
      }),
    );
    const { onOpen, invalidated } = await renderRow(task({}));
    await user.click(screen.getByRole("button", { name: "Mark complete" }));
    await waitFor(() => expect(invalidated).toHaveBeenCalledWith({ queryKey: queryKeys.tasks.root }));
    expect(onOpen).not.toHaveBeenCalled();
    cleanup();
    await renderRow(task({ id: "ts_2", status: "completed" }));
    await user.click(screen.getByRole("button", { name: "Mark to do" }));
    await waitFor(() => expect(sent).toHaveLength(2));
    expect(sent).toEqual([
      ["ts_1", { status: "completed" }],
      ["ts_2", { status: "todo" }],
    ]);
    expect(toasts).toEqual([]);
  });

  it("reports a refused toggle and refreshes nothing", async () => {
    const user = userEvent.setup();
    server.use(http.patch(`${API}/tasks/:id`, () => HttpResponse.json({ message: "No" }, { status: 500 })));
    const { invalidated } = await renderRow(task({}));
    await user.click(screen.getByRole("button", { name: "Mark complete" }));
    await waitFor(() => expect(toasts).toEqual(["error: Failed to update task."]));
    expect(invalidated).not.toHaveBeenCalled();
  });

  it("opens the task from its title", async () => {
    const user = userEvent.setup();
    const { onOpen } = await renderRow(task({}));
    await user.click(screen.getByRole("button", { name: /Call Ada/ }));
    expect(onOpen).toHaveBeenCalledWith(expect.objectContaining({ id: "ts_1" }));
  });
});
