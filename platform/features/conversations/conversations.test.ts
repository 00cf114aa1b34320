import { describe, expect, it } from "vitest";
import type { BarFilter } from "@/components/filter-bar";
import {
  buildTimeline,
  callSummary,
  conversationRequestFilter,
  cutQuotedHistory,
  decisionLabel,
  formatDuration,
  listPreview,
  listTimeLabel,
  messageBody,
  senderName,
  statusLabel,
  timelineTimeLabel,
  transcriptSpeaker,
  type AiDecision,
  type MessageItem,
} from "./conversations";

const filter = (fieldId: string, operator: string, value: unknown, id = `${fieldId}-${operator}`): BarFilter => ({
  id,
  fieldId,
  operator,
  value,
});

describe("the list request's filter object", () => {
  it.each<[string, BarFilter[], object]>([
    ["no filters", [], {}],
    ["one status", [filter("status", "eq", "completed")], { status: "completed" }],
    [
      "both fields",
      [filter("sentiment", "eq", "negative"), filter("status", "eq", "active")],
      { sentiment: "negative", status: "active" },
    ],
    [
      "a later filter overrides an earlier one",
      [filter("sentiment", "eq", "positive", "a"), filter("sentiment", "eq", "neutral", "b")],
      { sentiment: "neutral" },
    ],
    ["is not leaves one value out", [filter("status", "neq", "completed")], { excludeStatus: "completed" }],
    [
      "is any of keeps a list",
      [filter("status", "in", ["active", "completed"]), filter("sentiment", "in", ["negative"])],
      { status: ["active", "completed"], sentiment: ["negative"] },
    ],
    [
      "a later filter replaces an earlier one of another kind",
      [filter("status", "neq", "active", "a"), filter("status", "eq", "completed", "b")],
      { status: "completed" },
    ],
    ["an is with a list value sends no status", [filter("status", "eq", ["active", "completed"])], {}],
    ["an empty value sends nothing", [filter("status", "eq", null)], {}],
    ["an empty list sends nothing", [filter("sentiment", "in", [])], {}],
    [
      "an unfinished filter leaves the earlier one standing",
      [filter("sentiment", "neq", "negative", "a"), filter("sentiment", "eq", "", "b")],
      { excludeSentiment: "negative" },
    ],
    ["other fields are ignored", [filter("owner", "eq", "me")], {}],
  ])("%s", (_name, filters, expected) => {
    expect(conversationRequestFilter(filters)).toEqual(expected);
  });
});

describe("list items", () => {
  it.each([
    [{ channelType: "sms", preview: "See you then" }, "See you then"],
    [{ channelType: "call", preview: null }, "Call"],
    [{ channelType: "email", preview: "" }, "Email"],
    [{ channelType: "sms", preview: null }, "SMS"],
    [{ channelType: "fax", preview: null }, "No messages yet"],
    [null, "No messages yet"],
  ])("last message %j reads %s", (lastMessage, expected) => {
    expect(listPreview({ lastMessage })).toBe(expected);
  });

  it("labels times by day in local time", () => {
    const now = new Date(2026, 2, 10, 18, 0);
    expect(listTimeLabel(new Date(2026, 2, 10, 15, 7), now)).toBe("3:07 PM");
    expect(listTimeLabel(new Date(2026, 2, 10, 0, 0), now)).toBe("12:00 AM");
    expect(listTimeLabel(new Date(2026, 2, 9, 23, 59), now)).toBe("Yesterday");
    expect(listTimeLabel(new Date(2026, 2, 4, 9, 0), now)).toBe("Mar 4");
    expect(listTimeLabel(new Date(2025, 11, 31, 9, 0), new Date(2026, 0, 1, 8, 0))).toBe("Yesterday");
    expect(listTimeLabel(null, now)).toBe("");
  });

  it("writes timeline times with the distance to now", () => {
    expect(timelineTimeLabel(new Date(2026, 2, 10, 15, 7), new Date(2026, 2, 10, 15, 12))).toBe(
      "3:07 PM (5 minutes ago)",
    );
  });
});

describe("the timeline", () => {
  const message = (id: string, messageAt: string): MessageItem => ({
    id,
    messageAt,
    channelType: "sms",
    role: "contact",
  });
  const decision = (id: string, occurredAt: string): AiDecision => ({ id, occurredAt, metadata: { decision: "wait" } });

  it("orders messages and decisions by time, a message before a decision of the same time", () => {
    const entries = buildTimeline(
      [message("m2", "2026-03-10T10:05:00Z"), message("m1", "2026-03-10T10:00:00Z")],
      [decision("d2", "2026-03-10T10:05:00Z"), decision("d1", "2026-03-10T09:00:00Z")],
    );
    expect(entries.map((entry) => entry.key)).toEqual(["d-d1", "m-m1", "m-m2", "d-d2"]);
  });

  it("keeps the service's order of messages with the same time", () => {
    const entries = buildTimeline([message("a", "2026-03-10T10:00:00Z"), message("b", "2026-03-10T10:00:00Z")], []);
    expect(entries.map((entry) => entry.key)).toEqual(["m-a", "m-b"]);
  });

  it("reads times given as dates as well as text", () => {
    const entries = buildTimeline(
      [{ id: "late", messageAt: new Date("2026-03-10T11:00:00Z") }],
      [decision("early", "2026-03-10T10:00:00Z")],
    );
    expect(entries.map((entry) => entry.key)).toEqual(["d-early", "m-late"]);
  });
});

describe("quoted history in e-mail bodies", () => {
  it.each<[string, string, string]>([
    [
      "a reply header",
      "Sounds good.\n\nOn Tue, Mar 3, 2026 at 9:00 AM Ann <a@x.io> wrote:\n> Shall we?",
      "Sounds good.",
    ],
    ["a reply header in another case with blanks after", "Yes\non monday, BOB WROTE:   \nold", "Yes"],
    ["a forwarded message", "FYI\n---------- Forwarded message ---------\nFrom: x", "FYI"],
    ["an original message rule", "Thanks\n-- Original Message --\nold", "Thanks"],
    ["an original message rule with long hyphens", "Thanks\n-----ORIGINAL MESSAGE-----\nold", "Thanks"],
    ["single hyphens do not cut", "Thanks\n-Original Message-\nold", "Thanks\n-Original Message-\nold"],
    ["a quote after an empty line", "Thanks\n\n> earlier text", "Thanks"],
    ["a first line that is a quote stays", "> quoted first\nmy answer", "> quoted first\nmy answer"],
    ["a quote right after text stays", "Thanks\n> inline", "Thanks\n> inline"],
    ["trailing blanks are trimmed", "Hello  \n\n", "Hello"],
    ["line breaks are kept", "Line one\r\nLine two", "Line one\nLine two"],
  ])("%s", (_name, body, expected) => {
    expect(cutQuotedHistory(body)).toBe(expected);
  });

  it("shows e-mail text, SMS bodies and previews for the other channels", () => {
    expect(messageBody({ id: "1", channelType: "email", emailMessage: { textBody: "Hi\n\n> old" } })).toBe("Hi");
    expect(messageBody({ id: "2", channelType: "email", emailMessage: null, preview: "From preview" })).toBe(
      "From preview",
    );
    expect(messageBody({ id: "3", channelType: "email" })).toBe("");
    expect(messageBody({ id: "4", channelType: "sms", smsMessage: { messageBody: "a\nb" }, preview: "x" })).toBe(
      "a\nb",
    );
    expect(messageBody({ id: "5", channelType: "call", preview: "Missed call" })).toBe("Missed call");
  });

  it("keeps markup in an e-mail body as text", () => {
    expect(messageBody({ id: "1", channelType: "email", emailMessage: { textBody: "<b>bold</b>" } })).toBe(
      "<b>bold</b>",
    );
  });
});

describe("calls", () => {
  it.each<[number, string]>([
    [0, "0:00"],
    [65.4, "1:05"],
    [600, "10:00"],
    [3599.9, "59:59"],
    [Number.NaN, "0:00"],
  ])("%s seconds read %s", (seconds, expected) => {
    expect(formatDuration(seconds)).toBe(expected);
  });

  it.each([
    [{ status: "completed", durationSeconds: 65.4 }, "Call Completed (1:05)"],
    [{ status: "completed", durationSeconds: "65.4" }, "Call Completed (1:05)"],
    [{ status: "no_answer" }, "Call No Answer"],
    [{ status: "in_progress_now", durationSeconds: "" }, "Call In Progress_now"],
    [{ status: null, durationSeconds: 5 }, "Call (0:05)"],
  ])("a call without recording or transcript %j reads %s", (call, expected) => {
    expect(callSummary(call)).toBe(expected);
  });

  it("names the agent Tessarind and puts callers on the other side", () => {
    expect(transcriptSpeaker("Agent")).toEqual({ label: "Tessarind", caller: false });
    expect(transcriptSpeaker("Caller (+15550100)")).toEqual({ label: "Caller (+15550100)", caller: true });
    expect(transcriptSpeaker("Supervisor")).toEqual({ label: "Supervisor", caller: false });
  });
});

describe("names and labels", () => {
  it.each([
    ["call", "call"],
    ["complete", "complete the conversation"],
    ["give_up", "stop trying"],
    ["respond", "respond"],
    ["send_email", "send an email"],
    ["send_sms", "send an SMS"],
    ["wait", "wait"],
    [undefined, "act"],
    ["", "act"],
    ["book_a_meeting", "book a_meeting"],
    ["toString", "toString"],
  ])("decision %j reads %s", (decision, expected) => {
    expect(decisionLabel(decision)).toBe(expected);
  });

  it("names the sender of a message", () => {
    const users = [{ id: "wu_1", displayName: "Dana Demo" }];
    const agent = (by?: string): MessageItem => ({ id: "m", role: "agent", sentByWorkspaceUserId: by });
    expect(senderName(agent("wu_1"), users, "Ann")).toBe("Dana Demo");
    expect(senderName(agent("wu_gone"), users, "Ann")).toBe("Tessarind");
    expect(senderName(agent(), users, "Ann")).toBe("Tessarind");
    expect(senderName({ id: "m", role: "contact", sentByWorkspaceUserId: "wu_1" }, users, "Ann")).toBe("Ann");
  });

  it("writes a status with its first underscore as a space, each word capitalised", () => {
    expect(statusLabel("handed_off")).toBe("Handed Off");
    expect(statusLabel("active")).toBe("Active");
  });
});
