// The public booking endpoints: what the page needs to offer a type's times, and the booking
// itself. No session is involved; the workspace and the type are named by their slugs.
import { queryOptions } from "@tanstack/react-query";
import { api } from "@/app/api";
import { rulesToSchedule, type AvailabilityRule } from "@/components/weekly-schedule-editor";
import { questionsOf, type Question, type StoredQuestion } from "@/features/scheduling/editor-model";
import type { BusySpan, DateException, OfferSettings } from "./public-slots";

export interface BookingOffer {
  workspaceName: string;
  title: string;
  description: string | null;
  questions: Question[];
  /** How far the service's clock, which decides the notice, is ahead of this one's. */
  clockOffset: number;
  settings: OfferSettings;
}

export interface BookingRequest {
  startTime: string;
  timeZone: string;
  firstName: string;
  lastName: string;
  email: string;
  phoneNumber?: string;
  answers: Record<string, unknown>;
}

export interface BookingConfirmation {
  appointment: { id: string; startTime: Date | string; endTime: Date | string };
  title: string;
}

type Raw = Record<string, unknown>;
const asObject = (v: unknown): Raw => (v && typeof v === "object" ? (v as Raw) : {});
const asArray = (v: unknown): Raw[] => (Array.isArray(v) ? (v as Raw[]) : []);
const asNumber = (v: unknown, fallback: number) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);
const instant = (v: unknown) => (v instanceof Date ? v.getTime() : typeof v === "string" ? Date.parse(v) : NaN);
// The response reader turns ISO instants into dates; an exception's date stays a calendar day.
const calendarDay = (v: unknown) => (v instanceof Date ? v.toISOString().slice(0, 10) : String(v ?? "").slice(0, 10));

/** Each advisor's busy time, told apart by position: the service names nobody. */
function busySpans(advisors: Raw[]): BusySpan[] {
  return advisors
    .flatMap((advisor, index) =>
      asArray(advisor.busy).map((block) => ({
        start: instant(block.start),
        end: instant(block.end),
        advisor: String(index),
      })),
    )
    .filter((s) => s.end > s.start);
}

/** The service's answer as the page uses it: the type's settings with the workspace's zone. */
export function readOffer(data: unknown): BookingOffer {
  const root = asObject(data);
  const workspace = asObject(root.workspace);
  const type = asObject(root.type);
  const interval = type.slotInterval;
  const advisors = asArray(root.advisors);
  const serviceNow = instant(root.now);
  return {
    workspaceName: String(workspace.name ?? ""),
    title: String(type.title ?? ""),
    description: typeof type.description === "string" && type.description.trim() ? type.description : null,
    questions: questionsOf(asArray(root.questions) as unknown as StoredQuestion[]).filter((q) => q.enabled),
    clockOffset: Number.isFinite(serviceNow) ? serviceNow - Date.now() : 0,
    settings: {
      schedule: rulesToSchedule(asArray(root.availabilityRules) as unknown as AvailabilityRule[]),
      duration: asNumber(type.duration, 30),
      slotInterval: typeof interval === "number" && interval > 0 ? interval : null,
      minimumNotice: asNumber(type.minimumNotice, 0),
      maxAdvanceDays: asNumber(type.maxAdvanceDays, 60),
      timeZone: String(workspace.timeZone || "America/Toronto"),
      bufferBefore: asNumber(type.bufferBefore, 0),
      bufferAfter: asNumber(type.bufferAfter, 0),
      exceptions: asArray(root.exceptions).map((e): DateException => ({
        date: calendarDay(e.date),
        isAvailable: e.isAvailable === true,
        startTime: typeof e.startTime === "string" ? e.startTime : null,
        endTime: typeof e.endTime === "string" ? e.endTime : null,
      })),
      busy: busySpans(advisors),
      advisorCount: advisors.length,
    },
  };
}

const endpoint = (workspaceSlug: string, typeSlug: string) => api.public.booking({ workspaceSlug })({ typeSlug });

export const bookingOfferQuery = (workspaceSlug: string, typeSlug: string) =>
  queryOptions({
    queryKey: ["public-booking", workspaceSlug, typeSlug] as const,
    queryFn: async ({ signal }) => {
      const result = await endpoint(workspaceSlug, typeSlug).get({ fetch: { signal } });
      if (result.error) {
        // An unknown workspace or type, or an archived one: the page says so instead of retrying.
        if (result.status === 404) return null;
        throw result.error;
      }
      return readOffer(result.data);
    },
  });

/** Books the slot; throws the service error (409 when the time was taken meanwhile, 429 when rate-limited). */
export async function bookSlot(
  workspaceSlug: string,
  typeSlug: string,
  request: BookingRequest,
): Promise<BookingConfirmation> {
  const result = await endpoint(workspaceSlug, typeSlug).post(request);
  if (result.error) throw result.error;
  return result.data as BookingConfirmation;
}
