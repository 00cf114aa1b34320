import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { badgeText, destinationOf, isInAppPath, isOn, pollWhileVisible, type AppNotification } from "./notifications";

describe("badge", () => {
  it.each([
    [undefined, null],
    [0, null],
    [1, "1"],
    [9, "9"],
    [10, "9+"],
    [250, "9+"],
  ])("%s unread reads %s", (count, text) => expect(badgeText(count)).toBe(text));
});

describe("where a notification leads", () => {
  const n = (over: Partial<AppNotification>): AppNotification => ({
    id: "ntf_1",
    type: "contact_assigned",
    title: "Contact assigned to you",
    body: null,
    href: null,
    relatedEntityType: null,
    relatedEntityId: null,
    read: false,
    actorWorkspaceUserId: "wu_2",
    createdAt: "2026-03-02T10:00:00.000Z",
    ...over,
  });

  it("opens an appointment on the schedules page and keeps the other search parameters", () => {
    expect(
      destinationOf(n({ relatedEntityType: "appointment", relatedEntityId: "apt_1", href: "/elsewhere" }), {
        view: "week",
        detailId: "old",
      }),
    ).toEqual({
      kind: "appointment",
      to: "/schedules",
      search: { view: "week", detailId: "apt_1", detailObject: "appointment" },
    });
  });

  it.each([
    ["/contacts/ct_1", { kind: "path", to: "/contacts/ct_1" }],
    ["https://evil.example/x", null],
    ["//evil.example/x", null],
    ["/\\evil.example", null],
    ["javascript:alert(1)", null],
    ["contacts/ct_1", null],
    [null, null],
  ])("href %s", (href, destination) => {
    expect(destinationOf(n({ href }), {})).toEqual(destination);
    expect(isInAppPath(href)).toBe(destination !== null);
  });
});

describe("unread count polling", () => {
  let visibility: DocumentVisibilityState;
  const doc = new EventTarget() as EventTarget & Pick<Document, "visibilityState">;
  Object.defineProperty(doc, "visibilityState", { get: () => visibility });
  const setVisibility = (v: DocumentVisibilityState) => {
    visibility = v;
    doc.dispatchEvent(new Event("visibilitychange"));
  };
  beforeEach(() => {
    vi.useFakeTimers();
    visibility = "visible";
  });
  afterEach(() => vi.useRealTimers());

  it("polls every 30 s while visible, never while hidden, and at once on return", () => {
    const tick = vi.fn();
    const stop = pollWhileVisible(doc, 30_000, tick);
    vi.advanceTimersByTime(29_999);
    expect(tick).toHaveBeenCalledTimes(0);
    vi.advanceTimersByTime(1);
    expect(tick).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(30_000);
    expect(tick).toHaveBeenCalledTimes(2);

    setVisibility("hidden");
    vi.advanceTimersByTime(120_000);
    expect(tick).toHaveBeenCalledTimes(2);

    setVisibility("visible");
    expect(tick).toHaveBeenCalledTimes(3);
    vi.advanceTimersByTime(30_000);
    expect(tick).toHaveBeenCalledTimes(4);

    stop();
    vi.advanceTimersByTime(120_000);
    setVisibility("visible");
    expect(tick).toHaveBeenCalledTimes(4);
  });

  it("starts quiet when the window is hidden", () => {
    visibility = "hidden";
    const tick = vi.fn();
    const stop = pollWhileVisible(doc, 30_000, tick);
    vi.advanceTimersByTime(90_000);
    expect(tick).not.toHaveBeenCalled();
    stop();
  });
});

it("a preference never stored counts as on", () => {
  expect(isOn({}, "notifyMentionInApp")).toBe(true);
  expect(isOn({ notifyMentionInApp: false }, "notifyMentionInApp")).toBe(false);
});
