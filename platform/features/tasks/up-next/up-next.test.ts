import { describe, expect, it } from "vitest";
import { todayInZone } from "@/features/tasks/due-date";
import {
  groupMeetings,
  groupTasks,
  horizonOf,
  horizonPreferenceKey,
  meetingRequest,
  meetingsFor,
  taskRequest,
  upNextTab,
  type Horizon,
} from "./up-next";

describe("horizon requests around the 2026 changes of daylight saving time", () => {
  const cases: {
    name: string;
    zone: string;
    now: string;
    horizon: Horizon;
    today: string;
    dueBefore: string;
    rangeStart: string;
    rangeEnd: string;
  }[] = [
    {
      name: "Berlin, today on the day before clocks go forward",
      zone: "Europe/Berlin",
      now: "2026-03-28T12:00:00Z",
      horizon: "today",
      today: "2026-03-28",
      dueBefore: "2026-03-28T23:59:59.999Z",
      rangeStart: "2026-03-27T23:00:00.000Z",
      rangeEnd: "2026-03-28T22:59:59.999Z",
    },
    {
      name: "Berlin, two days across the spring change end at summer-time midnight",
      zone: "Europe/Berlin",
      now: "2026-03-28T12:00:00Z",
      horizon: "2days",
      today: "2026-03-28",
      dueBefore: "2026-03-30T23:59:59.999Z",
      rangeStart: "2026-03-27T23:00:00.000Z",
      rangeEnd: "2026-03-30T21:59:59.999Z",
    },
    {
      name: "Berlin, seven days across the spring change",
      zone: "Europe/Berlin",
      now: "2026-03-28T12:00:00Z",
      horizon: "7days",
      today: "2026-03-28",
      dueBefore: "2026-04-04T23:59:59.999Z",
      rangeStart: "2026-03-27T23:00:00.000Z",
      rangeEnd: "2026-04-04T21:59:59.999Z",
    },
    {
      name: "Berlin, just after local midnight while UTC is still on the day before",
      zone: "Europe/Berlin",
      now: "2026-03-29T22:30:00Z",
      horizon: "today",
      today: "2026-03-30",
      dueBefore: "2026-03-30T23:59:59.999Z",
      rangeStart: "2026-03-29T22:00:00.000Z",
      rangeEnd: "2026-03-30T21:59:59.999Z",
    },
    {
      name: "Berlin, two days across the autumn change end at winter-time midnight",
      zone: "Europe/Berlin",
      now: "2026-10-24T20:00:00Z",
      horizon: "2days",
      today: "2026-10-24",
      dueBefore: "2026-10-26T23:59:59.999Z",
      rangeStart: "2026-10-23T22:00:00.000Z",
      rangeEnd: "2026-10-26T22:59:59.999Z",
    },
    {
      name: "New York, late evening when UTC is already on the next day",
      zone: "America/New_York",
      now: "2026-03-08T03:30:00Z",
      horizon: "today",
      today: "2026-03-07",
      dueBefore: "2026-03-07T23:59:59.999Z",
      rangeStart: "2026-03-07T05:00:00.000Z",
      rangeEnd: "2026-03-08T04:59:59.999Z",
    },
    {
      name: "New York, two days across the spring change",
      zone: "America/New_York",
      now: "2026-03-08T03:30:00Z",
      horizon: "2days",
      today: "2026-03-07",
      dueBefore: "2026-03-09T23:59:59.999Z",
      rangeStart: "2026-03-07T05:00:00.000Z",
      rangeEnd: "2026-03-10T03:59:59.999Z",
    },
    {
      name: "New York, seven days across the autumn change",
      zone: "America/New_York",
      now: "2026-10-31T16:00:00Z",
      horizon: "7days",
      today: "2026-10-31",
      dueBefore: "2026-11-07T23:59:59.999Z",
      rangeStart: "2026-10-31T04:00:00.000Z",
      rangeEnd: "2026-11-08T04:59:59.999Z",
    },
  ];

  it.each(cases)("$name", (c) => {
    const today = todayInZone(c.zone, Date.parse(c.now));
    expect(today).toBe(c.today);
    expect(taskRequest(c.horizon, today)).toEqual({
      dueBefore: c.dueBefore,
      excludeCompletedBefore: `${c.today}T00:00:00.000Z`,
      includeNoDueDate: "true",
      status: "todo,in_progress,completed",
    });
    expect(meetingRequest(c.horizon, today, c.zone)).toEqual({ rangeStart: c.rangeStart, rangeEnd: c.rangeEnd });
  });
});

describe("stored horizons and tabs", () => {
  it.each([
    ["today", "today"],
    ["2days", "2days"],
    ["7days", "7days"],
    [undefined, "today"],
    [null, "today"],
    ["tomorrow", "today"],
    ["14days", "today"],
    [7, "today"],
  ])("the stored value %j is the horizon %s", (stored, horizon) => {
    expect(horizonOf(stored)).toBe(horizon);
  });

  it("an unknown stored horizon asks for today's tasks and meetings only", () => {
    const unknown = horizonOf("fortnight");
    expect(taskRequest(unknown, "2026-12-16").dueBefore).toBe("2026-12-16T23:59:59.999Z");
    expect(meetingRequest(unknown, "2026-12-16", "UTC").rangeEnd).toBe("2026-12-16T23:59:59.999Z");
  });

  it.each([
    ["me", "tasks", "upNextMeTaskRange"],
    ["me", "meetings", "upNextMeMeetingRange"],
    ["team", "tasks", "upNextTeamTaskRange"],
    ["team", "meetings", "upNextTeamMeetingRange"],
  ] as const)("the %s %s horizon is kept under %s", (tab, list, key) => {
    expect(horizonPreferenceKey(tab, list)).toBe(key);
  });

  it.each([
    ["me", "me"],
    ["team", "team"],
    ["everyone", "me"],
    ["", "me"],
  ])("the tab %j reads as %s", (tab, expected) => {
    expect(upNextTab(tab)).toBe(expected);
  });
});

describe("grouping Up Next's tasks", () => {
  const today = "2026-12-16";
  const task = (id: string, dueDate: string | Date | null) => ({ id, dueDate });
  const shape = (groups: { label: string | null; items: { id: string }[] }[]) =>
    groups.map((g) => [g.label, g.items.map((i) => i.id)]);

  const cases: {
    name: string;
    horizon: Horizon;
    tasks: { id: string; dueDate: string | Date | null }[];
    expected: [string | null, string[]][];
  }[] = [
    {
      name: "today with every task dated is one flat list in the service's order",
      horizon: "today",
      tasks: [task("b", "2026-12-16T00:00:00.000Z"), task("a", "2026-12-10T00:00:00.000Z")],
      expected: [[null, ["b", "a"]]],
    },
    {
      name: "today with one undated task switches to grouped form with a 'No due date' group",
      horizon: "today",
      tasks: [task("a", "2026-12-16T00:00:00.000Z"), task("b", null), task("c", "2026-12-01T00:00:00.000Z")],
      expected: [
        ["Today", ["a"]],
        ["No due date", ["b"]],
        ["Overdue", ["c"]],
      ],
    },
    {
      name: "a longer horizon groups by due day in order of first appearance",
      horizon: "7days",
      tasks: [
        task("none", null),
        task("tomorrow", "2026-12-17T00:00:00.000Z"),
        task("late1", "2026-12-02T00:00:00.000Z"),
        task("today", "2026-12-16T00:00:00.000Z"),
        task("sat", "2026-12-19T00:00:00.000Z"),
        task("late2", "2026-11-30T00:00:00.000Z"),
        task("tomorrow2", "2026-12-17T00:00:00.000Z"),
      ],
      expected: [
        ["No due date", ["none"]],
        ["Tomorrow", ["tomorrow", "tomorrow2"]],
        ["Overdue", ["late1", "late2"]],
        ["Today", ["today"]],
        ["Sat, Dec 19", ["sat"]],
      ],
    },
    {
      name: "a due date read as a Date keeps its UTC day, whatever the zone of the page",
      horizon: "2days",
      tasks: [task("first", new Date("2027-01-01T00:00:00.000Z")), task("eve", new Date("2026-12-17T00:00:00.000Z"))],
      expected: [
        ["Fri, Jan 1", ["first"]],
        ["Tomorrow", ["eve"]],
      ],
    },
    { name: "no tasks, no groups", horizon: "7days", tasks: [], expected: [] },
  ];

  it.each(cases)("$name", (c) => {
    expect(shape(groupTasks(c.tasks, c.horizon, today))).toEqual(c.expected);
  });
});

describe("Up Next's meetings", () => {
  const meeting = (id: string, startTime: string, ...workspaceUserIds: string[]) => ({
    id,
    startTime,
    participants: workspaceUserIds.map((workspaceUserId) => ({ workspaceUserId })),
  });
  const shape = (groups: { label: string | null; items: { id: string }[] }[]) =>
    groups.map((g) => [g.label, g.items.map((i) => i.id)]);

  it("today's meetings are one list sorted by start", () => {
    const list = [meeting("late", "2026-12-16T18:00:00Z"), meeting("early", "2026-12-16T09:00:00Z")];
    expect(shape(groupMeetings(list, "today", "2026-12-16", "UTC"))).toEqual([[null, ["early", "late"]]]);
  });

  it("beyond today they go under the day they start on in the zone, not in UTC", () => {
    // New York on 7 March 2026, the evening before clocks go forward.
    const list = [
      meeting("monday-night", "2026-03-10T03:30:00Z"),
      meeting("sunday", "2026-03-08T15:00:00Z"),
      meeting("tonight", "2026-03-08T03:30:00Z"),
    ];
    expect(shape(groupMeetings(list, "7days", "2026-03-07", "America/New_York"))).toEqual([
      ["Today", ["tonight"]],
      ["Tomorrow", ["sunday"]],
      ["Mon, Mar 9", ["monday-night"]],
    ]);
  });

  it.each([
    { tab: "me" as const, me: "wu_me", expected: ["mine", "shared"] },
    { tab: "me" as const, me: undefined, expected: [] },
    { tab: "team" as const, me: "wu_me", expected: ["mine", "other", "shared", "nobody"] },
  ])("the $tab tab for $me keeps $expected", ({ tab, me, expected }) => {
    const list = [
      meeting("mine", "2026-12-16T09:00:00Z", "wu_me"),
      meeting("other", "2026-12-16T10:00:00Z", "wu_other"),
      meeting("shared", "2026-12-16T11:00:00Z", "wu_other", "wu_me"),
      { id: "nobody", startTime: "2026-12-16T12:00:00Z", participants: null },
    ];
    expect(meetingsFor(list, tab, me).map((m) => m.id)).toEqual(expected);
  });
});
