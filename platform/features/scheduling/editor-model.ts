// The appointment-type editor's form: loaded from a stored type, checked, and
// turned back into the settings the service saves.
import { isPaletteColor } from "@/components/color-picker/palette";
import type { EditableOption } from "@/components/options-editor/OptionsEditor";
import type { WorkspaceUser } from "@/features/facets/hooks";
import {
  NOTICE_UNIT_MINUTES,
  noticeToValueAndUnit,
  slugForSave,
  slugify,
  wholeNumber,
  type NoticeUnit,
} from "./appointment-types";

export type AssignmentStrategy = "first_available" | "round_robin" | "contact_owner";

export const NOTIFICATION_FLAGS = [
  "confirmationEmail",
  "confirmationSms",
  "confirmationCall",
  "reminderEmail",
  "reminderSms",
  "reminderCall",
  "cancellationEmail",
  "cancellationSms",
  "cancellationCall",
] as const;
export type NotificationFlag = (typeof NOTIFICATION_FLAGS)[number];
export type NotificationSettings = Record<NotificationFlag, boolean> & { reminderTimes: number[] };

export const REMINDER_TIMES: { value: number; label: string }[] = [
  { value: 5, label: "5 minutes" },
  { value: 15, label: "15 minutes" },
  { value: 30, label: "30 minutes" },
  { value: 60, label: "1 hour" },
  { value: 180, label: "3 hours" },
  { value: 360, label: "6 hours" },
  { value: 720, label: "12 hours" },
];

export interface Advisor {
  id: string;
  workspaceUserId: string;
  isActive: boolean;
}

export interface AppointmentType {
  id: string;
  title: string;
  slug: string;
  description?: string | null;
  color?: string | null;
  duration: number;
  bufferBefore: number;
  bufferAfter: number;
  minimumNotice: number;
  maxAdvanceDays: number;
  slotInterval: number | null;
  requiresConfirmation: boolean;
  disableCancelling: boolean;
  disableRescheduling: boolean;
  assignmentStrategy: AssignmentStrategy;
  phoneNumberId: string | null;
  emailDomainId: string | null;
  emailFromAddress: string | null;
  notificationSettings?: Partial<NotificationSettings> | null;
  status: "active" | "archived";
  advisors?: Advisor[];
}

export interface EditorForm {
  title: string;
  description: string;
  color: string;
  duration: string;
  advisorWorkspaceUserIds: string[];
  assignmentStrategy: AssignmentStrategy;
  bufferBefore: number;
  bufferAfter: number;
  minimumNoticeValue: string;
  minimumNoticeUnit: NoticeUnit;
  maxAdvanceDays: string;
  slotInterval: number | null;
  requiresConfirmation: boolean;
  disableCancelling: boolean;
  disableRescheduling: boolean;
  phoneNumberId: string | null;
  emailDomainId: string | null;
  emailFromAddress: string;
  notificationSettings: NotificationSettings;
}

export function notificationSettingsOf(stored: Partial<NotificationSettings> | null | undefined): NotificationSettings {
  const settings = { reminderTimes: [60] } as NotificationSettings;
  for (const flag of NOTIFICATION_FLAGS) settings[flag] = stored?.[flag] === true;
  if (Array.isArray(stored?.reminderTimes)) settings.reminderTimes = [...stored.reminderTimes];
  return settings;
}

export const activeAdvisorIds = (type: AppointmentType) =>
  (type.advisors ?? []).filter((a) => a.isActive).map((a) => a.workspaceUserId);

export function formOf(type: AppointmentType): EditorForm {
  const notice = noticeToValueAndUnit(type.minimumNotice ?? 60);
  return {
    title: type.title ?? "",
    description: type.description ?? "",
    color: type.color || "gray",
    duration: String(type.duration ?? 30),
    advisorWorkspaceUserIds: activeAdvisorIds(type),
    assignmentStrategy: type.assignmentStrategy ?? "first_available",
    bufferBefore: type.bufferBefore ?? 0,
    bufferAfter: type.bufferAfter ?? 0,
    minimumNoticeValue: String(notice.value),
    minimumNoticeUnit: notice.unit,
    maxAdvanceDays: String(type.maxAdvanceDays ?? 60),
    slotInterval: type.slotInterval ?? null,
    requiresConfirmation: !!type.requiresConfirmation,
    disableCancelling: !!type.disableCancelling,
    disableRescheduling: !!type.disableRescheduling,
    phoneNumberId: type.phoneNumberId ?? null,
    emailDomainId: type.emailDomainId ?? null,
    emailFromAddress: type.emailFromAddress ?? "",
    notificationSettings: notificationSettingsOf(type.notificationSettings),
  };
}

export type FormErrors = Partial<
  Record<"title" | "advisors" | "duration" | "minimumNotice" | "maxAdvanceDays" | "color", string>
>;

function wholeError(text: string, min: number): string | undefined {
  const n = wholeNumber(text);
  if (n === null) return "Must be a whole number";
  if (n < min) return min === 1 ? "Must be 1 or greater" : "Must be 0 or greater";
  return undefined;
}

export function formErrors(form: EditorForm): FormErrors {
  const errors: FormErrors = {};
  if (!form.title.trim()) errors.title = "Title is required";
  if (form.advisorWorkspaceUserIds.length === 0) errors.advisors = "Select at least one advisor";
  const duration = wholeError(form.duration, 1);
  if (duration) errors.duration = duration;
  const notice = wholeError(form.minimumNoticeValue, 0);
  if (notice) errors.minimumNotice = notice;
  const horizon = wholeError(form.maxAdvanceDays, 0);
  if (horizon) errors.maxAdvanceDays = horizon;
  if (!isPaletteColor(form.color)) errors.color = "Choose a colour from the palette";
  return errors;
}

export const noticeMinutes = (form: EditorForm) =>
  (wholeNumber(form.minimumNoticeValue) ?? 0) * NOTICE_UNIT_MINUTES[form.minimumNoticeUnit];

/** The PATCH body of a save. */
export function settingsPayload(form: EditorForm, storedSlug: string) {
  const description = form.description.trim();
  const fromAddress = form.emailFromAddress.trim();
  return {
    advisorWorkspaceUserIds: form.advisorWorkspaceUserIds,
    assignmentStrategy: form.assignmentStrategy,
    bufferAfter: form.bufferAfter,
    bufferBefore: form.bufferBefore,
    color: form.color,
    ...(description ? { description } : {}),
    disableCancelling: form.disableCancelling,
    disableRescheduling: form.disableRescheduling,
    duration: wholeNumber(form.duration) ?? 0,
    emailDomainId: form.emailDomainId,
    emailFromAddress: form.emailDomainId && fromAddress ? fromAddress : null,
    maxAdvanceDays: wholeNumber(form.maxAdvanceDays) ?? 0,
    minimumNotice: noticeMinutes(form),
    notificationSettings: form.notificationSettings,
    phoneNumberId: form.phoneNumberId,
    requiresConfirmation: form.requiresConfirmation,
    slotInterval: form.slotInterval,
    slug: slugForSave(storedSlug, form.title),
    title: form.title.trim(),
  };
}

/** The advisor of a new type: the signed-in user when active, else the first active member. */
export function firstAdvisor(users: (WorkspaceUser & { userId?: string | null })[], userId: string | undefined) {
  const active = users.filter((u) => (u.status ?? "active") === "active");
  return active.find((u) => userId && u.userId === userId) ?? active[0] ?? null;
}

export type QuestionInputType =
  | "text"
  | "email"
  | "telephone"
  | "number"
  | "boolean"
  | "date"
  | "time"
  | "datetime"
  | "single_select"
  | "multi_select";

export const QUESTION_TYPES: { value: QuestionInputType; label: string }[] = [
  { value: "text", label: "Text" },
  { value: "email", label: "Email" },
  { value: "telephone", label: "Telephone" },
  { value: "number", label: "Number" },
  { value: "boolean", label: "Yes/No" },
  { value: "date", label: "Date" },
  { value: "time", label: "Time" },
  { value: "datetime", label: "Date & Time" },
  { value: "single_select", label: "Single Select" },
  { value: "multi_select", label: "Multi Select" },
];

export const isSelectQuestion = (type: QuestionInputType) => type === "single_select" || type === "multi_select";

export interface QuestionOption {
  color?: string;
  label: string;
  value: string;
}

export interface Question {
  enabled: boolean;
  facetDefinitionId: string | null;
  identifier: string;
  inputType: QuestionInputType;
  label: string;
  options: QuestionOption[];
  placeholder: string | null;
  required: boolean;
}

export interface StoredQuestion {
  enabled?: boolean;
  facetDefinitionId?: string | null;
  identifier: string;
  inputType: QuestionInputType;
  label: string;
  placeholder?: string | null;
  required?: boolean;
  sortOrder?: number;
  configJson?: { options?: QuestionOption[] } | null;
}

export function questionsOf(stored: StoredQuestion[]): Question[] {
  return [...stored]
    .sort((a, b) => (a.sortOrder ?? 0) - (b.sortOrder ?? 0))
    .map((q) => ({
      enabled: q.enabled !== false,
      facetDefinitionId: q.facetDefinitionId ?? null,
      identifier: q.identifier,
      inputType: q.inputType,
      label: q.label,
      options: (q.configJson?.options ?? []).map((o) => ({ color: o.color, label: o.label, value: o.value })),
      placeholder: q.placeholder ?? null,
      required: !!q.required,
    }));
}

/** An option's value is fixed when it is created: its label slugged with underscores. */
export function optionsFromEditor(options: EditableOption[]): QuestionOption[] {
  const taken = new Set(options.map((o) => o.value).filter((v): v is string => !!v));
  return options.map((o) => {
    if (o.value) return { color: o.color, label: o.label, value: o.value };
    const base = slugify(o.label, "_") || "option";
    let value = base;
    for (let n = 2; taken.has(value); n++) value = `${base}_${n}`;
    taken.add(value);
    return { color: o.color, label: o.label, value };
  });
}

/** The active workspace users not yet chosen, by display name, matching the search. */
export function advisorCandidates(users: WorkspaceUser[], chosen: string[], search: string): WorkspaceUser[] {
  const needle = search.trim().toLowerCase();
  return users
    .filter((u) => (u.status ?? "active") === "active" && !chosen.includes(u.id))
    .filter(
      (u) =>
        !needle ||
        (u.displayName ?? "").toLowerCase().includes(needle) ||
        (u.email ?? "").toLowerCase().includes(needle),
    )
    .sort((a, b) => (a.displayName ?? "").localeCompare(b.displayName ?? ""));
}

/** The list's search: title, slug or an advisor's display name, ignoring case. */
export function filterTypes(types: AppointmentType[], users: WorkspaceUser[], search: string): AppointmentType[] {
  const needle = search.trim().toLowerCase();
  const names = new Map(users.map((u) => [u.id, (u.displayName ?? "").toLowerCase()]));
  return types
    .filter(
      (t) =>
        !needle ||
        t.title.toLowerCase().includes(needle) ||
        t.slug.toLowerCase().includes(needle) ||
        (t.advisors ?? []).some((a) => (names.get(a.workspaceUserId) ?? "").includes(needle)),
    )
    .sort((a, b) => a.title.localeCompare(b.title));
}
