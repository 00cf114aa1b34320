import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

const toasts: string[] = [];
vi.mock("sonner", () => ({
  toast: { error: (m: string) => toasts.push(`error: ${m}`), success: (m: string) => toasts.push(m) },
}));
const { NoteComposer } = await import("./NoteComposer");
const { copyPageLink } = await import("./CopyLinkButton");

const API = "http://127.0.0.1:4100";
const server = setupServer();
const sent: unknown[] = [];
beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
beforeEach(() => {
  toasts.length = 0;
  sent.length = 0;
});
afterEach(() => {
  cleanup();
  server.resetHandlers();
});
afterAll(() => server.close());

function answerNotes(status: number) {
  server.use(
    http.post(`${API}/notes`, async ({ request }) => {
      sent.push(await request.json());
      return status === 200 ? HttpResponse.json({ id: "note_1" }) : HttpResponse.json({ message: "no" }, { status });
    }),
  );
}

describe("note composer", () => {
  it("sends the trimmed text with Ctrl+Enter, clears the field and reloads the feed", async () => {
    answerNotes(200);
    const onSaved = vi.fn();
    render(<NoteComposer entityType="contact" entityId="ct_1" onSaved={onSaved} />);
    const field = screen.getByPlaceholderText("Add a note...");
    await userEvent.type(field, "  Prefers mornings ");
    fireEvent.keyDown(field, { key: "Enter", ctrlKey: true });
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(sent).toEqual([{ content: "Prefers mornings", entityType: "contact", entityId: "ct_1" }]);
    expect(field).toHaveValue("");
  });

  it("keeps the text and says so when the note fails to save", async () => {
    answerNotes(500);
    const onSaved = vi.fn();
    render(<NoteComposer entityType="contact" entityId="ct_1" onSaved={onSaved} />);
    const field = screen.getByPlaceholderText("Add a note...");
    await userEvent.type(field, "Call back Friday");
    await userEvent.click(screen.getByRole("button", { name: "Add note" }));
    await waitFor(() => expect(toasts).toEqual(["error: Failed to add note. Please try again."]));
    expect(field).toHaveValue("Call back Friday");
    expect(onSaved).not.toHaveBeenCalled();
  });

  it("refuses a blank note without a request", async () => {
    render(<NoteComposer entityType="contact" entityId="ct_1" onSaved={() => {}} />);
    const field = screen.getByPlaceholderText("Add a note...");
    await userEvent.type(field, "   ");
    expect(screen.getByRole("button", { name: "Add note" })).toBeDisabled();
    fireEvent.keyDown(field, { key: "Enter", ctrlKey: true });
    expect(screen.getByText("Note content is required")).toBeInTheDocument();
    expect(sent).toEqual([]);
  });
});

describe("copy link", () => {
  it.each([
    ["a working clipboard", async () => {}, "Link copied"],
    [
      "a refusing clipboard",
      async () => {
        throw new Error("denied");
      },
      "error: Failed to copy link",
    ],
  ])("reports %s", async (_name, writeText, toast) => {
    const clipboard = { writeText: vi.fn(writeText) };
    await copyPageLink(clipboard);
    expect(clipboard.writeText).toHaveBeenCalledWith(window.location.href);
    expect(toasts).toEqual([toast]);
  });
});
