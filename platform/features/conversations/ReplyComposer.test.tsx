import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { ReplyChannel } from "./composer";

const toasts: string[] = [];
vi.mock("sonner", () => ({
  toast: { error: (m: string) => toasts.push(`error: ${m}`), success: (m: string) => toasts.push(m) },
}));
const { ReplyComposer } = await import("./ReplyComposer");
const { heldDrafts } = await import("./composer");

const API = "http://127.0.0.1:4100";
const server = setupServer();
const sent: unknown[] = [];
beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
beforeEach(() => {
  toasts.length = 0;
  sent.length = 0;
  server.use(
    http.get(`${API}/inboxes/ib_1/receivers`, () =>
      HttpResponse.json([
        { id: "r1", type: "phone", status: "active" },
        { id: "r2", type: "email", status: "active" },
      ]),
    ),
  );
});
afterEach(() => {
  cleanup();
  server.resetHandlers();
  heldDrafts.reset();
});
afterAll(() => server.close());

function answerReplies(status: number, message = "Cannot send") {
  server.use(
    http.post(`${API}/inboxes/ib_1/conversations/:conversationId/reply`, async ({ request, params }) => {
      sent.push({ conversationId: params.conversationId, ...((await request.json()) as object) });
      return status === 200 ? HttpResponse.json({ id: "msg_1" }) : HttpResponse.json({ message }, { status });
    }),
  );
}

function renderComposer(
  conversationId = "cv_1",
  options: { disabled?: ReplyChannel[]; defaultChannel?: ReplyChannel; client?: QueryClient } = {},
) {
  const client = options.client ?? new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const ui = (id: string) => (
    <QueryClientProvider client={client}>
      <ReplyComposer
        key={id}
        inboxId="ib_1"
        conversationId={id}
        defaultChannel={options.defaultChannel ?? "sms"}
        disabled={options.disabled ?? []}
      />
    </QueryClientProvider>
  );
  const view = render(ui(conversationId));
  return {
    client,
    field: screen.getByPlaceholderText("Type a message..."),
    switchTo: (id: string) => view.rerender(ui(id)),
  };
}

describe("reply composer", () => {
  it("sends with Enter, makes a line with Shift+Enter, and sends nothing while an input method composes", async () => {
    answerReplies(200);
    const { field } = renderComposer();
    await screen.findByRole("radio", { name: "Email" });
    await userEvent.type(field, "Hello");
    fireEvent.keyDown(field, { key: "Enter", shiftKey: true });
    fireEvent.keyDown(field, { key: "Enter", isComposing: true });
    fireEvent.keyDown(field, { key: "Enter", keyCode: 229 });
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(sent).toEqual([]);
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(sent).toEqual([{ conversationId: "cv_1", channelType: "sms", message: "Hello" }]));
    await waitFor(() => expect(field).toHaveValue(""));
  });

  it("sends the text as typed and refreshes the messages and every list of the inbox", async () => {
    answerReplies(200);
    const { client, field } = renderComposer();
    const invalidated = vi.spyOn(client, "invalidateQueries");
    await userEvent.click(await screen.findByRole("radio", { name: "Email" }));
    await userEvent.type(field, "  Line one{Shift>}{Enter}{/Shift}Line two ");
    await userEvent.click(screen.getByRole("button", { name: "Send" }));
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]).toEqual({ conversationId: "cv_1", channelType: "email", message: "  Line one\nLine two " });
    await waitFor(() =>
      expect(invalidated.mock.calls.map(([filters]) => filters?.queryKey)).toEqual([
        ["conversations", "cv_1", "messages"],
        ["inboxes", "ib_1", "conversations"],
      ]),
    );
  });

  it("keeps the text and shows the service's reason when the reply fails", async () => {
    answerReplies(422, "This address is on the block list");
    const { field } = renderComposer();
    await userEvent.type(field, "Are you there?");
    await userEvent.click(screen.getByRole("button", { name: "Send" }));
    await waitFor(() => expect(toasts).toEqual(["error: This address is on the block list"]));
    expect(field).toHaveValue("Are you there?");
    expect(field).toBeEnabled();
  });

  it("cannot send a blank text or on a channel the contact cannot take", async () => {
    answerReplies(200);
    const { field } = renderComposer("cv_1", { disabled: ["sms", "email"] });
    expect(screen.getByRole("button", { name: "Send" })).toBeDisabled();
    await userEvent.type(field, "Hi");
    expect(screen.getByRole("button", { name: "Send" })).toBeDisabled();
    expect(await screen.findByRole("radio", { name: "SMS" })).toBeDisabled();
    fireEvent.keyDown(field, { key: "Enter" });
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(sent).toEqual([]);
  });

  it("holds an unsent text with its channel when moving to another conversation and brings it back", async () => {
    const { field, switchTo } = renderComposer("cv_1");
    await userEvent.click(await screen.findByRole("radio", { name: "Email" }));
    await userEvent.type(field, "Draft for one");
    switchTo("cv_2");
    const second = screen.getByPlaceholderText("Type a message...");
    expect(second).toHaveValue("");
    expect(screen.getByRole("radio", { name: "SMS" })).toHaveAttribute("aria-checked", "true");
    switchTo("cv_1");
    expect(screen.getByPlaceholderText("Type a message...")).toHaveValue("Draft for one");
    expect(screen.getByRole("radio", { name: "Email" })).toHaveAttribute("aria-checked", "true");
  });
});
