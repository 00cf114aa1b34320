import { TZDate } from "@date-fns/tz";
import { format } from "date-fns";
import { addCalendarDays, dueDayOf, type CalendarDay } from "@/features/tasks/due-date";

export type UpNextTab = "me" | "team";
export type UpNextList = "tasks" | "meetings";
export type Horizon = "today" | "2days" | "7days";

export const HORIZONS: readonly { value: Horizon; label: string; days: number }[] = [
  { value: "today", label: "Today", days: 0 },
  { value: "2days", label: "Next 2 days", days: 2 },
  { value: "7days", label: "Next 7 days", days: 7 },
];

/** Anything but "team" in the address is the user's own view. */
export const upNextTab = (tab: unknown): UpNextTab => (tab === "team" ? "team" : "me");

/** A stored horizon; a missing or unknown one (an older or hand-edited preference) means today. */
export function horizonOf(value: unknown): Horizon {
  return HORIZONS.find((h) => h.value === value)?.value ?? "today";
}

const daysOf = (horizon: Horizon) => HORIZONS.find((h) => h.value === horizon)?.days ?? 0;

/** The preference each of the four lists keeps its horizon under. */
export function horizonPreferenceKey(tab: UpNextTab, list: UpNextList): string {
  return `upNext${tab === "me" ? "Me" : "Team"}${list === "tasks" ? "Task" : "Meeting"}Range`;
}

export interface TaskRequest {
  dueBefore: string;
  excludeCompletedBefore: string;
  includeNoDueDate: "true";
  status: string;
}

/**
 * The tasks a horizon shows: open ones due up to its last day (undated and overdue included), and those
 * completed today or later. Due dates are calendar days kept at UTC midnight, so the bounds are UTC too.
 */
export function taskRequest(horizon: Horizon, today: CalendarDay): TaskRequest {
  return {
    dueBefore: `${addCalendarDays(today, daysOf(horizon))}T23:59:59.999Z`,
    excludeCompletedBefore: `${today}T00:00:00.000Z`,
    includeNoDueDate: "true",
    status: "todo,in_progress,completed",
  };
}

export interface MeetingRequest {
  rangeStart: string;
  rangeEnd: string;
}

const instantOf = (day: CalendarDay, zone: string, end: boolean) => {
  const [y, m, d] = day.split("-").map(Number);
  const wall = end ? new TZDate(y, m - 1, d, 23, 59, 59, 999, zone) : new TZDate(y, m - 1, d, 0, 0, 0, 0, zone);
  return new Date(wall.getTime()).toISOString();
};

/**
 * Meetings from the start of today to the end of the horizon's last day on the zone's wall clock. The last day
 * is counted in calendar days rather than 24-hour steps: across a change of daylight saving time a multiple of
 * 24 hours would end an hour into the next day, or an hour before midnight.
 */
export function meetingRequest(horizon: Horizon, today: CalendarDay, zone: string): MeetingRequest {
  return {
    rangeStart: instantOf(today, zone, false),
    rangeEnd: instantOf(addCalendarDays(today, daysOf(horizon)), zone, true),
  };
}

export interface Group<T> {
  key: string;
  /** Null for the one list a flat layout shows without a heading. */
  label: string | null;
  items: T[];
}

function dayLabel(day: CalendarDay, today: CalendarDay): string {
  if (day === today) return "Today";
  if (day === addCalendarDays(today, 1)) return "Tomorrow";
  const [y, m, d] = day.split("-").map(Number);
  return format(new Date(y, m - 1, d), "EEE, MMM d");
}

interface MeetingLike {
  startTime: string | Date;
  participants?: readonly { workspaceUserId?: string | null }[] | null;
}

const startOf = (meeting: MeetingLike) =>
  meeting.startTime instanceof Date ? meeting.startTime.getTime() : Date.parse(meeting.startTime);

/** "Just me" keeps the meetings the user takes part in; the team sees them all. */
export function meetingsFor<T extends MeetingLike>(meetings: readonly T[], tab: UpNextTab, me: string | undefined) {
  if (tab === "team") return [...meetings];
  return meetings.filter((m) => !!me && (m.participants ?? []).some((p) => p.workspaceUserId === me));
}

/** Meetings by start; beyond today, under the day they start on in the zone. */
export function groupMeetings<T extends MeetingLike>(
  meetings: readonly T[],
  horizon: Horizon,
  today: CalendarDay,
  zone: string,
): Group<T>[] {
  const sorted = [...meetings].sort((a, b) => startOf(a) - startOf(b));
  if (sorted.length === 0) return [];
  if (horizon === "today") return [{ key: "all", label: null, items: sorted }];
  const groups = new Map<string, Group<T>>();
  for (const meeting of sorted) {
    const day = format(new TZDate(startOf(meeting), zone), "yyyy-MM-dd");
    const group = groups.get(day) ?? { key: day, label: dayLabel(day, today), items: [] };
    group.items.push(meeting);
    groups.set(day, group);
  }
  return [...groups.values()];
}

interface TaskLike {
  dueDate?: string | Date | null;
}

/**
 * Tasks in the service's order. Today's list stays flat while every task in it has a date; otherwise the
 * tasks go under their due day, in the order the days first appear. Every day before today shares one
 * "Overdue" group, so the list never repeats that heading.
 */
export function groupTasks<T extends TaskLike>(tasks: readonly T[], horizon: Horizon, today: CalendarDay): Group<T>[] {
  if (tasks.length === 0) return [];
  if (horizon === "today" && tasks.every((t) => dueDayOf(t.dueDate) !== null)) {
    return [{ key: "all", label: null, items: [...tasks] }];
  }
  const groups = new Map<string, Group<T>>();
  for (const task of tasks) {
    const day = dueDayOf(task.dueDate);
    const key = day === null ? "none" : day < today ? "overdue" : day;
    const label = day === null ? "No due date" : day < today ? "Overdue" : dayLabel(day, today);
    const group = groups.get(key) ?? { key, label, items: [] };
    group.items.push(task);
    groups.set(key, group);
  }
  return [...groups.values()];
}
