import { cleanup, render, screen, within } from "@testing-library/react";
import "@testing-library/jest-dom/vitest";
import { afterEach, describe, expect, it } from "vitest";
import { buildTimeline, type MessageItem } from "./conversations";
import { Timeline } from "./Timeline";

afterEach(cleanup);

const at = "2026-03-10T15:07:00Z";

describe("timeline", () => {
  it("shows an inbound e-mail's markup as text, never as elements", () => {
    const email: MessageItem = {
      id: "m1",
      channelType: "email",
      role: "contact",
      messageAt: at,
      emailMessage: { textBody: '<b>Hello</b><img src="x" onerror="alert(1)">' },
    };
    const { container } = render(<Timeline entries={buildTimeline([email], [])} users={[]} contactLabel="Ann Lee" />);
    expect(screen.getByText('<b>Hello</b><img src="x" onerror="alert(1)">')).toBeInTheDocument();
    expect(container.querySelector("b, img")).toBeNull();
  });

  it("writes system lines on their own, and names who sent the others", () => {
    const messages: MessageItem[] = [
      { id: "s1", role: "system", channelType: "sms", messageAt: at, preview: "Conversation handed off" },
      { id: "s2", role: "system", channelType: "sms", messageAt: at, preview: "" },
      { id: "a1", role: "agent", channelType: "sms", messageAt: at, smsMessage: { messageBody: "Hi Ann" } },
      { id: "c1", role: "contact", channelType: "sms", messageAt: at, smsMessage: { messageBody: "Hello" } },
    ];
    render(<Timeline entries={buildTimeline(messages, [])} users={[]} contactLabel="Ann Lee" />);
    const entries = within(screen.getByRole("list", { name: "Timeline" })).getAllByRole("listitem");
    expect(entries[0]).toHaveTextContent(/^Conversation handed off · \d{1,2}:07 [AP]M \(.+\)$/);
    expect(entries[1]).toHaveTextContent(/^System message · /);
    expect(entries[2]).toHaveTextContent(/^Tessarind.*Hi Ann$/);
    expect(entries[3]).toHaveTextContent(/^Ann Lee.*Hello$/);
  });

  it("says so when there is nothing yet", () => {
    render(<Timeline entries={[]} users={[]} contactLabel="Ann Lee" />);
    expect(screen.getByText("No messages yet")).toBeInTheDocument();
  });
});
