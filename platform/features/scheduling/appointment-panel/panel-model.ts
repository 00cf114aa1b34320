// The appointment panel's form: its times as wall times in the workspace zone,
// the answers to the type's questions, and what a save sends. Nothing here reads
// the clock or the page, so each rule can be checked on its own.
import {
  addDays,
  instantOfWallTime,
  minutesOfDay,
  timeOfMinutes,
  wallTimeAt,
} from "@/features/scheduling/booking-slots";
import type { Question, QuestionInputType } from "@/features/scheduling/editor-model";

export const LAST_MINUTE = "23:59";
const STEP = 15;

export type RawAnswer = string | boolean | number | string[] | null | undefined;
export type StoredAnswer = string | number | boolean | string[];

export interface PanelForm {
  title: string;
  appointmentTypeId: string;
  startDate: string;
  endDate: string;
  startTime: string;
  endTime: string;
  allDay: boolean;
  contactId: string | null;
  advisorIds: string[];
  location: string;
  description: string;
  status: string;
  questionAnswers: Record<string, RawAnswer>;
}

export interface Participant {
  id?: string;
  role?: string | null;
  contactId?: string | null;
  workspaceUserId?: string | null;
  name?: string | null;
  email?: string | null;
  responseStatus?: string | null;
  contactName?: string | null;
}

export interface Appointment {
  id: string;
  title: string;
  description?: string | null;
  location?: string | null;
  startTime: string;
  endTime: string;
  allDay?: boolean | null;
  status?: string | null;
  appointmentTypeId?: string | null;
  metadata?: Record<string, unknown> | null;
  participants?: Participant[] | null;
}

// --- Times -------------------------------------------------------------------

/** "9:15 AM" */
export function clockLabel(time: string): string {
  const minutes = minutesOfDay(time);
  const h = Math.floor(minutes / 60);
  return `${h % 12 === 0 ? 12 : h % 12}:${String(minutes % 60).padStart(2, "0")} ${h < 12 ? "AM" : "PM"}`;
}

/** "45min", "1hr", "1hr 30min" */
export function lengthLabel(minutes: number): string {
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  if (h === 0) return `${m}min`;
  return m === 0 ? `${h}hr` : `${h}hr ${m}min`;
}

export interface TimeOption {
  value: string;
  label: string;
  /** The length from the start, for end times on the start's day. */
  length?: string;
}

const quarterHours = () => Array.from({ length: (24 * 60) / STEP }, (_, i) => timeOfMinutes(i * STEP));

/** A time the form holds that is off the quarter hours still reads as itself. */
function withCurrent(times: string[], current: string | undefined): string[] {
  if (!current || times.includes(current)) return times;
  return [...times, current].sort((a, b) => minutesOfDay(a) - minutesOfDay(b));
}

export function startTimeOptions(current?: string): TimeOption[] {
  return withCurrent(quarterHours(), current).map((value) => ({ value, label: clockLabel(value) }));
}

/** End times: every quarter hour and 23:59; on the start's day only those after the start, with their length. */
export function endTimeOptions(
  form: Pick<PanelForm, "startDate" | "endDate" | "startTime">,
  current?: string,
): TimeOption[] {
  const all = withCurrent([...quarterHours(), LAST_MINUTE], current);
  if (form.startDate !== form.endDate) return all.map((value) => ({ value, label: clockLabel(value) }));
  const start = minutesOfDay(form.startTime);
  return all
    .filter((value) => minutesOfDay(value) > start)
    .map((value) => ({ value, label: clockLabel(value), length: lengthLabel(minutesOfDay(value) - start) }));
}

/** A start moved to or past the end on the same day takes the end an hour on, at most to 23:59. */
export function withStartTime<F extends PanelForm>(form: F, startTime: string): F {
  const next = { ...form, startTime };
  if (next.startDate === next.endDate && minutesOfDay(startTime) >= minutesOfDay(next.endTime)) {
    next.endTime = timeOfMinutes(Math.min(minutesOfDay(startTime) + 60, minutesOfDay(LAST_MINUTE)));
  }
  return next;
}

/** A start date after the end date takes the end date along (and the end past the start on that day). */
export function withStartDate<F extends PanelForm>(form: F, startDate: string): F {
  let next = { ...form, startDate };
  if (startDate > next.endDate) next.endDate = startDate;
  if (next.startDate === next.endDate) next = withStartTime(next, next.startTime);
  return next;
}

/** End dates before the start cannot be picked; one on the start's day keeps the end after the start. */
export function withEndDate<F extends PanelForm>(form: F, endDate: string): F {
  if (endDate < form.startDate) return form;
  const next = { ...form, endDate };
  return next.startDate === endDate ? withStartTime(next, next.startTime) : next;
}

export function withEndTime<F extends PanelForm>(form: F, endTime: string): F {
  if (form.startDate === form.endDate && minutesOfDay(endTime) <= minutesOfDay(form.startTime)) return form;
  return { ...form, endTime };
}

/** The instants a save sends: whole days for all-day ones, else the wall times in the zone. */
export function instantsOf(form: PanelForm, timeZone: string): { start: number; end: number } {
  if (form.allDay) {
    return {
      start: instantOfWallTime(form.startDate, "00:00", timeZone),
      end: instantOfWallTime(form.endDate, LAST_MINUTE, timeZone) + 59_000,
    };
  }
  return {
    start: instantOfWallTime(form.startDate, form.startTime, timeZone),
    end: instantOfWallTime(form.endDate, form.endTime, timeZone),
  };
}

// --- Defaults ----------------------------------------------------------------

export type Span = { start: Date | string | number; end: Date | string | number; allDay?: boolean };

const instantOf = (value: Date | string | number) => new Date(value).getTime();

/** The wall times of a calendar selection: midnight at its end reads as 23:59 of the day before. */
export function spanTimes(span: Span, timeZone: string) {
  const start = wallTimeAt(instantOf(span.start), timeZone);
  const end = wallTimeAt(instantOf(span.end), timeZone);
  if (end.time === "00:00" && end.date > start.date) {
    end.date = addDays(end.date, -1);
    end.time = LAST_MINUTE;
  }
  if (span.allDay) return { startDate: start.date, endDate: end.date, startTime: "00:00", endTime: LAST_MINUTE };
  return { startDate: start.date, endDate: end.date, startTime: start.time, endTime: end.time };
}

/** Now in the zone rounded to the nearest half hour (of wall time), for an hour. */
export function nowSpan(now: number, timeZone: string): Span {
  const wall = wallTimeAt(now, timeZone);
  const minutes = minutesOfDay(wall.time) + (now % 60_000) / 60_000;
  const rounded = Math.round(minutes / 30) * 30;
  const date = rounded >= 24 * 60 ? addDays(wall.date, 1) : wall.date;
  const start = instantOfWallTime(date, timeOfMinutes(rounded % (24 * 60)), timeZone);
  return { start, end: start + 60 * 60_000 };
}

export function newForm(span: Span, defaults: { timeZone: string; location: string; appointmentTypeId: string }) {
  return {
    title: "",
    appointmentTypeId: defaults.appointmentTypeId,
    ...spanTimes(span, defaults.timeZone),
    allDay: !!span.allDay,
    contactId: null,
    advisorIds: [],
    location: defaults.location,
    description: "",
    status: "confirmed",
    questionAnswers: {},
  } satisfies PanelForm;
}

export function answersOf(metadata: Appointment["metadata"]): Record<string, RawAnswer> {
  const answers = metadata?.answers;
  return answers && typeof answers === "object" && !Array.isArray(answers)
    ? { ...(answers as Record<string, RawAnswer>) }
    : {};
}

export function formOfAppointment(
  appointment: Appointment,
  defaults: { timeZone: string; location: string },
): PanelForm {
  const participants = appointment.participants ?? [];
  const advisorIds: string[] = [];
  for (const p of participants) {
    if (p.role === "organizer" && p.workspaceUserId && !advisorIds.includes(p.workspaceUserId)) {
      advisorIds.push(p.workspaceUserId);
    }
  }
  return {
    title: appointment.title ?? "",
    appointmentTypeId: appointment.appointmentTypeId ?? "",
    ...spanTimes(
      { start: appointment.startTime, end: appointment.endTime, allDay: !!appointment.allDay },
      defaults.timeZone,
    ),
    allDay: !!appointment.allDay,
    contactId: participants.find((p) => p.contactId)?.contactId ?? null,
    advisorIds,
    location: appointment.location || defaults.location,
    description: appointment.description ?? "",
    status: appointment.status ?? "confirmed",
    questionAnswers: answersOf(appointment.metadata),
  };
}

// --- Answers -----------------------------------------------------------------

const TEXT_LIMITS: Partial<Record<QuestionInputType, number>> = {
  text: 2000,
  single_select: 200,
  multi_select: 200,
  date: 50,
  time: 50,
  datetime: 50,
};
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const TELEPHONE = /^\+?[\d\s()-]{7,24}$/;

/** An answer as stored, or undefined when the input holds no valid answer. */
export function normalizeAnswer(inputType: QuestionInputType, raw: RawAnswer): StoredAnswer | undefined {
  if (inputType === "boolean") {
    if (typeof raw === "boolean") return raw;
    if (typeof raw === "string" && /^(true|false)$/i.test(raw.trim())) return raw.trim().toLowerCase() === "true";
    return undefined;
  }
  if (inputType === "number") {
    if (typeof raw === "number") return Number.isFinite(raw) ? raw : undefined;
    if (typeof raw !== "string" || raw.trim() === "") return undefined;
    const n = Number(raw.trim());
    return Number.isFinite(n) ? n : undefined;
  }
  if (inputType === "multi_select" && Array.isArray(raw)) {
    // The shared question inputs pick several options as a list; each is held as its value.
    const values = raw.map((v) => (typeof v === "string" ? v.trim() : "")).filter((v) => v && v.length <= 200);
    return values.length === raw.length && values.length > 0 ? values : undefined;
  }
  if (typeof raw !== "string") return undefined;
  const text = raw.trim();
  if (!text) return undefined;
  if (inputType === "email") return text.length <= 254 && EMAIL.test(text) ? text.toLowerCase() : undefined;
  if (inputType === "telephone") return TELEPHONE.test(text) ? text : undefined;
  const limit = TEXT_LIMITS[inputType];
  return limit === undefined || text.length <= limit ? text : undefined;
}

/** The answers a save stores: only the shown questions' valid answers. */
export function normalizedAnswers(questions: Question[], raw: Record<string, RawAnswer>) {
  const answers: Record<string, StoredAnswer> = {};
  for (const q of questions) {
    const value = normalizeAnswer(q.inputType, raw[q.identifier]);
    if (value !== undefined) answers[q.identifier] = value;
  }
  return answers;
}

/** The identifiers of required questions without a valid answer, in order. */
export function missingAnswers(questions: Question[], raw: Record<string, RawAnswer>): Question[] {
  return questions.filter((q) => q.required && normalizeAnswer(q.inputType, raw[q.identifier]) === undefined);
}

const isEmptyAnswer = (raw: RawAnswer) =>
  raw === undefined ||
  raw === null ||
  (typeof raw === "string" && raw.trim() === "") ||
  (Array.isArray(raw) && !raw.length);

/** A chosen contact fills questions mapped to its fields, but never over an answer already given. */
export function fillFromContact(
  questions: Question[],
  raw: Record<string, RawAnswer>,
  contact: { facetValues?: { facetDefinitionId: string; valueText?: string | null }[] | null },
): Record<string, RawAnswer> {
  const next = { ...raw };
  for (const q of questions) {
    if (!q.facetDefinitionId || !isEmptyAnswer(next[q.identifier])) continue;
    const text = contact.facetValues?.find((v) => v.facetDefinitionId === q.facetDefinitionId)?.valueText;
    if (typeof text === "string" && text.trim() !== "") next[q.identifier] = text;
  }
  return next;
}

// --- Validation and saving ---------------------------------------------------

export type FieldErrors = Partial<Record<"title" | "appointmentTypeId" | "startDate" | "endDate", string>>;

export function formErrors(form: PanelForm): FieldErrors {
  const errors: FieldErrors = {};
  if (!form.title.trim()) errors.title = "Title is required";
  if (!form.appointmentTypeId) errors.appointmentTypeId = "Appointment type is required";
  if (!form.startDate) errors.startDate = "Start date is required";
  if (!form.endDate) errors.endDate = "End date is required";
  return errors;
}

/** The first reason a save is refused, in the words the toast shows; null when it may go. */
export function saveProblem(form: PanelForm, questions: Question[], timeZone: string): string | null {
  const missing = missingAnswers(questions, form.questionAnswers)[0];
  if (missing) return `Missing or invalid '${missing.label}'.`;
  if (!form.allDay) {
    const { start, end } = instantsOf(form, timeZone);
    if (!(end > start)) return "Invalid appointment time range.";
  }
  return null;
}

const iso = (instant: number) => new Date(instant).toISOString();

/**
 * The participants a save sends: the panel's contact as attendee and its advisors as
 * organizers. The service replaces only these on an update (the appointment's first contact
 * and its organizing members); further contacts, guests who booked and members who attend
 * stay as they are, and a participant sent again keeps its response.
 */
export function participantsOf(form: PanelForm): Participant[] {
  const out: Participant[] = [];
  if (form.contactId) out.push({ role: "attendee", contactId: form.contactId });
  for (const workspaceUserId of form.advisorIds) out.push({ role: "organizer", workspaceUserId });
  return out;
}

/** The body of `POST /appointments`, or of `PATCH /appointments/{id}` when `loaded` is given. */
export function saveBody(form: PanelForm, questions: Question[], timeZone: string, loaded?: Appointment | null) {
  const { start, end } = instantsOf(form, timeZone);
  const answers = normalizedAnswers(questions, form.questionAnswers);
  const hasAnswers = Object.keys(answers).length > 0;
  const participants = participantsOf(form);
  const body: Record<string, unknown> = {
    allDay: form.allDay,
    description: form.description,
    endTime: iso(end),
    location: form.location,
    startTime: iso(start),
    status: form.status,
    title: form.title.trim(),
  };
  if (loaded) {
    // The service keeps the stored metadata's other keys (how it was booked, say) and, when
    // metadata is left out, drops only the answers.
    const { answers: _old, ...rest } = loaded.metadata ?? {};
    body.appointmentTypeId = form.appointmentTypeId || null;
    body.participants = participants;
    if (hasAnswers) body.metadata = { ...rest, answers };
    return body;
  }
  if (form.appointmentTypeId) body.appointmentTypeId = form.appointmentTypeId;
  if (hasAnswers) body.metadata = { answers };
  if (participants.length) body.participants = participants;
  return body;
}

// --- Unsaved changes ---------------------------------------------------------

export function hasUnsavedChanges(
  form: PanelForm,
  questions: Question[],
  baseline: { loaded: PanelForm | null; defaultLocation: string },
): boolean {
  if (baseline.loaded) return JSON.stringify(comparable(form)) !== JSON.stringify(comparable(baseline.loaded));
  return (
    form.title.trim() !== "" ||
    form.description.trim() !== "" ||
    form.contactId !== null ||
    form.advisorIds.length > 0 ||
    form.location !== baseline.defaultLocation ||
    Object.keys(normalizedAnswers(questions, form.questionAnswers)).length > 0
  );
}

function comparable(form: PanelForm) {
  const answers = Object.entries(form.questionAnswers)
    .filter(([, v]) => !isEmptyAnswer(v))
    .sort(([a], [b]) => (a < b ? -1 : 1));
  return { ...form, advisorIds: [...form.advisorIds].sort(), questionAnswers: answers };
}

// --- Busy blocks -------------------------------------------------------------

export interface BusyBlock {
  appointmentId?: string | null;
  start: string;
  end: string;
  title?: string | null;
}
export interface BusyEntry {
  workspaceUserId: string;
  blocks: BusyBlock[];
}

/** The service answers `{ busyBlocks }`; a bare list reads the same. */
export function busyEntriesOf(data: unknown): BusyEntry[] {
  const list = Array.isArray(data) ? data : (data as { busyBlocks?: unknown } | null)?.busyBlocks;
  return Array.isArray(list) ? (list as BusyEntry[]) : [];
}

/** Each advisor's blocks that overlap the span, leaving out the appointment being edited. */
export function conflictsOf(
  entries: BusyEntry[],
  span: { start: number; end: number },
  editingId: string | null | undefined,
): Map<string, BusyBlock[]> {
  const conflicts = new Map<string, BusyBlock[]>();
  for (const entry of entries) {
    const hits = (entry.blocks ?? []).filter(
      (b) =>
        (!editingId || b.appointmentId !== editingId) &&
        new Date(b.start).getTime() < span.end &&
        new Date(b.end).getTime() > span.start,
    );
    if (hits.length) conflicts.set(entry.workspaceUserId, [...(conflicts.get(entry.workspaceUserId) ?? []), ...hits]);
  }
  return conflicts;
}

export const conflictSummary = (n: number) =>
  n === 1 ? "1 participant has a conflict" : `${n} participants have conflicts`;

/** "Standup: 9:00 AM - 9:30 AM" in the zone. */
export function blockLabel(block: BusyBlock, timeZone: string): string {
  const time = (value: string) => clockLabel(wallTimeAt(new Date(value).getTime(), timeZone).time);
  return `${block.title?.trim() || "Appointment"}: ${time(block.start)} - ${time(block.end)}`;
}
