// What a customer would see on the booking page, from the editor's unsaved
// values. Nothing is booked.
import { useEffect, useMemo, useState } from "react";
import { ChevronLeft, ChevronRight } from "lucide-react";
import { parsePhoneNumberFromString } from "libphonenumber-js";
import type { WeeklySchedule } from "@/components/weekly-schedule-editor";
import { OptionPicker } from "@/components/facets/OptionPicker";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { DatePicker } from "@/components/ui/date-picker";
import { DialogShell } from "@/components/ui/form-dialog";
import { Input } from "@/components/ui/input";
import { Select } from "@/components/ui/select";
import { TimezonePicker } from "@/features/settings/TimezonePicker";
import {
  addDays,
  bookingWindow,
  firstAvailable,
  isBookableDate,
  slotLabel,
  slotsForDate,
  weekdayOf,
  type ClockFormat,
  type Slot,
  type SlotSettings,
} from "./booking-slots";
import type { Question } from "./editor-model";

export interface PreviewInputs {
  title: string;
  description: string;
  disableCancelling: boolean;
  disableRescheduling: boolean;
  duration: number;
  maxAdvanceDays: number;
  minimumNotice: number;
  slotInterval: number | null;
  schedule: WeeklySchedule;
  questions: Question[];
  timeZone: string;
  workspaceName: string;
  timeFormat: ClockFormat;
}

type Answer = string | boolean | string[];

const MONTHS = [
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
];
const DAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];

const dateParts = (date: string) => date.split("-").map(Number) as [number, number, number];
/** "Tuesday, March 3, 2026" */
export const longDate = (date: string) => {
  const [y, m, d] = dateParts(date);
  return `${DAYS[weekdayOf(date)]}, ${MONTHS[m - 1]} ${d}, ${y}`;
};
/** "Tue, Mar 3" */
export const shortDate = (date: string) => {
  const [, m, d] = dateParts(date);
  return `${DAYS[weekdayOf(date)]!.slice(0, 3)}, ${MONTHS[m - 1]!.slice(0, 3)} ${d}`;
};

/** Whether every required question has an answer: text not blank, a list not empty, a yes/no ticked. */
export function requiredAnswered(questions: Question[], answers: Record<string, Answer>): boolean {
  return questions
    .filter((q) => q.required)
    .every((q) => {
      const a = answers[q.identifier];
      if (q.inputType === "boolean") return a === true;
      if (Array.isArray(a)) return a.length > 0;
      return typeof a === "string" && a.trim() !== "";
    });
}

function zoneLongName(timeZone: string, date: string): string {
  const [y, m, d] = dateParts(date);
  const parts = new Intl.DateTimeFormat("en-US", { timeZone, timeZoneName: "long" }).formatToParts(
    new Date(Date.UTC(y, m - 1, d, 12)),
  );
  return parts.find((p) => p.type === "timeZoneName")?.value ?? timeZone;
}

export function BookingPreviewDialog(props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  inputs: PreviewInputs;
}) {
  const { inputs } = props;
  const enabledQuestions = inputs.questions.filter((q) => q.enabled);
  const [step, setStep] = useState<1 | 2 | 3>(1);
  const [date, setDate] = useState<string | null>(null);
  const [slot, setSlot] = useState<Slot | null>(null);
  const [answers, setAnswers] = useState<Record<string, Answer>>({});
  const [format, setFormat] = useState<ClockFormat | null>(null);
  const [viewerZone, setViewerZone] = useState<string | null>(null);
  const [month, setMonth] = useState<string | null>(null);
  const clock = format ?? inputs.timeFormat;
  const zone = viewerZone ?? inputs.timeZone;

  const settings: SlotSettings = useMemo(
    () => ({
      schedule: inputs.schedule,
      duration: inputs.duration,
      slotInterval: inputs.slotInterval,
      minimumNotice: inputs.minimumNotice,
      maxAdvanceDays: inputs.maxAdvanceDays,
      timeZone: inputs.timeZone,
    }),
    [
      inputs.schedule,
      inputs.duration,
      inputs.slotInterval,
      inputs.minimumNotice,
      inputs.maxAdvanceDays,
      inputs.timeZone,
    ],
  );
  // Fixed while the dialog is open, so the offered times do not drift as it stays open.
  const [now, setNow] = useState(() => Date.now());
  const window = useMemo(() => bookingWindow(settings, now), [settings, now]);

  // Any change of what decides the slots picks the first available date and slot again.
  useEffect(() => {
    if (!props.open) return;
    const first = firstAvailable(settings, now);
    setDate(first?.date ?? null);
    setSlot(first?.slot ?? null);
    setMonth((first?.date ?? window.today).slice(0, 7));
  }, [props.open, settings, now, viewerZone, window.today]);

  const close = (open: boolean) => {
    props.onOpenChange(open);
    if (!open) {
      setStep(1);
      setSlot(null);
      setDate(null);
      setAnswers({});
      setFormat(null);
      setViewerZone(null);
    } else setNow(Date.now());
  };

  const slots = date ? slotsForDate(settings, window, date) : [];
  const choose = (s: Slot) => {
    setSlot(s);
    setStep(enabledQuestions.length > 0 ? 2 : 3);
  };

  const label = (time: string) => (date ? slotLabel(date, time, inputs.timeZone, zone, clock) : time);

  return (
    <DialogShell
      open={props.open}
      onOpenChange={close}
      title="Booking Preview"
      description="See how your booking page will appear to customers."
      width="wide"
      closeButton
    >
      <div className="flex min-h-0 gap-6 overflow-y-auto px-6 pt-4 pb-6">
        <aside
          aria-label="Booking summary"
          className="flex w-56 shrink-0 flex-col gap-1 border-r border-border pr-4 text-sm"
        >
          <div className="text-muted-foreground">{inputs.workspaceName}</div>
          <div className="text-base font-semibold">{inputs.title.trim() || "Untitled"}</div>
          {inputs.description.trim() && <p className="text-muted-foreground">{inputs.description}</p>}
          {step > 1 && date && slot && (
            <div>
              {shortDate(date)} {label(slot.start)}
            </div>
          )}
          <div>{inputs.duration} min</div>
        </aside>
        <div className="min-w-0 flex-1">
          {step === 1 && (
            <div className="flex gap-6">
              <Calendar
                month={month ?? window.today.slice(0, 7)}
                onMonth={setMonth}
                selected={date}
                bookable={(d) => isBookableDate(settings, window, d)}
                onSelect={(d) => {
                  setDate(d);
                  setSlot(null);
                }}
              />
              <div className="flex w-60 flex-col gap-2">
                {date && (
                  <div className="flex items-center justify-between">
                    <span className="text-sm font-medium">
                      {DAYS[weekdayOf(date)]!.slice(0, 3)} {dateParts(date)[2]}
                    </span>
                    <div role="group" aria-label="Clock" className="flex rounded-md border border-border text-xs">
                      {(["12h", "24h"] as const).map((f) => (
                        <button
                          key={f}
                          type="button"
                          aria-pressed={clock === f}
                          className={cn("px-2 py-1", clock === f && "bg-accent font-medium")}
                          onClick={() => setFormat(f)}
                        >
                          {f}
                        </button>
                      ))}
                    </div>
                  </div>
                )}
                <TimezonePicker value={zone} onChange={setViewerZone} />
                {slots.length === 0 ? (
                  <p className="text-sm text-muted-foreground">No available slots.</p>
                ) : (
                  <ul aria-label="Available times" className="flex max-h-80 flex-col gap-1 overflow-y-auto">
                    {slots.map((s) => (
                      <li key={s.start}>
                        <Button
                          variant="outline"
                          className={cn("w-full", slot?.start === s.start && "border-primary")}
                          onClick={() => choose(s)}
                        >
                          {label(s.start)}
                        </Button>
                      </li>
                    ))}
                  </ul>
                )}
              </div>
            </div>
          )}
          {step === 2 && (
            <QuestionsStep
              questions={enabledQuestions}
              answers={answers}
              onAnswers={setAnswers}
              onBack={() => setStep(1)}
              onContinue={() => setStep(3)}
            />
          )}
          {step === 3 && date && slot && (
            <Confirmation
              inputs={inputs}
              questions={enabledQuestions}
              answers={answers}
              when={`${longDate(date)}`}
              time={`${label(slot.start)} - ${label(slot.end)} (${zoneLongName(zone, date)})`}
              onClose={() => close(false)}
            />
          )}
        </div>
      </div>
    </DialogShell>
  );
}

function Calendar(props: {
  month: string;
  onMonth: (month: string) => void;
  selected: string | null;
  bookable: (date: string) => boolean;
  onSelect: (date: string) => void;
}) {
  const [y, m] = props.month.split("-").map(Number) as [number, number];
  const first = `${props.month}-01`;
  const lead = weekdayOf(first);
  const daysInMonth = new Date(Date.UTC(y, m, 0)).getUTCDate();
  const shift = (delta: number) => {
    const d = new Date(Date.UTC(y, m - 1 + delta, 1));
    props.onMonth(`${d.getUTCFullYear()}-${String(d.getUTCMonth() + 1).padStart(2, "0")}`);
  };
  return (
    <div className="flex w-72 flex-col gap-2">
      <div className="flex items-center justify-between">
        <span className="text-sm font-medium">
          {MONTHS[m - 1]} {y}
        </span>
        <div className="flex gap-1">
          <Button variant="ghost" size="icon" aria-label="Previous month" onClick={() => shift(-1)}>
            <ChevronLeft />
          </Button>
          <Button variant="ghost" size="icon" aria-label="Next month" onClick={() => shift(1)}>
            <ChevronRight />
          </Button>
        </div>
      </div>
      <div role="grid" aria-label="Dates" className="grid grid-cols-7 gap-1 text-center text-sm">
        {DAYS.map((d) => (
          <span key={d} className="text-xs text-muted-foreground">
            {d.slice(0, 2)}
          </span>
        ))}
        {Array.from({ length: lead }, (_, i) => (
          <span key={`lead-${i}`} />
        ))}
        {Array.from({ length: daysInMonth }, (_, i) => {
          const date = addDays(first, i);
          const ok = props.bookable(date);
          return (
            <button
              key={date}
              type="button"
              disabled={!ok}
              aria-label={longDate(date)}
              aria-pressed={props.selected === date}
              onClick={() => props.onSelect(date)}
              className={cn(
                "rounded-md py-1 disabled:text-muted-foreground disabled:opacity-40",
                ok && "bg-accent font-medium",
                props.selected === date && "bg-primary text-primary-foreground",
              )}
            >
              {i + 1}
            </button>
          );
        })}
      </div>
    </div>
  );
}

function QuestionsStep(props: {
  questions: Question[];
  answers: Record<string, Answer>;
  onAnswers: (answers: Record<string, Answer>) => void;
  onBack: () => void;
  onContinue: () => void;
}) {
  const set = (id: string, value: Answer) => props.onAnswers({ ...props.answers, [id]: value });
  return (
    <div className="flex flex-col gap-4">
      {props.questions.map((q) => {
        const id = `preview-${q.identifier}`;
        const value = props.answers[q.identifier];
        const title = (
          <label htmlFor={id} className="text-sm font-medium">
            {q.label}
            {q.required && " *"}
          </label>
        );
        if (q.inputType === "boolean")
          return (
            <div key={q.identifier} className="flex items-center gap-2">
              <input
                id={id}
                type="checkbox"
                checked={value === true}
                onChange={(e) => set(q.identifier, e.target.checked)}
              />
              {title}
            </div>
          );
        if (q.inputType === "single_select" || q.inputType === "multi_select") {
          const multi = q.inputType === "multi_select";
          const chosen = Array.isArray(value) ? value : typeof value === "string" && value ? [value] : [];
          return (
            <div key={q.identifier} className="flex flex-col gap-1">
              {title}
              {q.options.length === 0 ? (
                <p className="text-sm text-muted-foreground">No options configured</p>
              ) : multi ? (
                <OptionPicker
                  id={id}
                  multiple
                  options={q.options}
                  value={chosen}
                  onChange={(next) => set(q.identifier, Array.isArray(next) ? next : next ? [next] : [])}
                  placeholder="Select options..."
                />
              ) : (
                <Select
                  id={id}
                  value={chosen[0] ?? ""}
                  onValueChange={(next) => set(q.identifier, next)}
                  options={q.options.map((o) => ({ value: o.value, label: o.label }))}
                  placeholder="Select an option"
                />
              )}
            </div>
          );
        }
        if (q.inputType === "date" || q.inputType === "datetime")
          return (
            <div key={q.identifier} className="flex flex-col gap-1">
              {title}
              <DatePicker
                id={id}
                withTime={q.inputType === "datetime"}
                value={typeof value === "string" ? value : ""}
                onChange={(next) => set(q.identifier, next)}
                placeholder={q.placeholder ?? undefined}
              />
            </div>
          );
        const inputType = {
          email: "email",
          telephone: "tel",
          number: "number",
          time: "time",
        }[q.inputType as string];
        return (
          <div key={q.identifier} className="flex flex-col gap-1">
            {title}
            <Input
              id={id}
              type={inputType ?? "text"}
              placeholder={q.placeholder ?? undefined}
              value={typeof value === "string" ? value : ""}
              onChange={(e) => set(q.identifier, e.target.value)}
            />
          </div>
        );
      })}
      <div className="flex justify-between">
        <Button variant="outline" onClick={props.onBack}>
          Back
        </Button>
        <Button disabled={!requiredAnswered(props.questions, props.answers)} onClick={props.onContinue}>
          Continue
        </Button>
      </div>
    </div>
  );
}

/** The answers shown on the confirmation: text-like and select answers that are not empty. */
export function confirmationAnswers(questions: Question[], answers: Record<string, Answer>) {
  const shown: { label: string; value: string }[] = [];
  for (const q of questions) {
    const a = answers[q.identifier];
    if (q.inputType === "text" || q.inputType === "email" || q.inputType === "telephone") {
      if (typeof a !== "string" || !a.trim()) continue;
      const value = q.inputType === "telephone" ? (parsePhoneNumberFromString(a, "US")?.formatInternational() ?? a) : a;
      shown.push({ label: q.label, value });
    } else if (q.inputType === "single_select" || q.inputType === "multi_select") {
      const values = Array.isArray(a) ? a : typeof a === "string" && a ? [a] : [];
      if (values.length === 0) continue;
      shown.push({
        label: q.label,
        value: values.map((v) => q.options.find((o) => o.value === v)?.label ?? v).join(", "),
      });
    }
  }
  return shown;
}

function Confirmation(props: {
  inputs: PreviewInputs;
  questions: Question[];
  answers: Record<string, Answer>;
  when: string;
  time: string;
  onClose: () => void;
}) {
  const changes = [
    !props.inputs.disableRescheduling && "Reschedule",
    !props.inputs.disableCancelling && "Cancel",
  ].filter((x): x is string => !!x);
  return (
    <div className="flex flex-col gap-3 text-sm">
      <p className="rounded-md bg-amber-500/15 px-3 py-2 text-amber-800 dark:text-amber-300">
        This is a preview. No actual booking was created.
      </p>
      <h3 className="text-lg font-semibold">This meeting is scheduled</h3>
      <p>{props.inputs.workspaceName}</p>
      <p className="text-muted-foreground">We sent an email with a calendar invitation with the details to everyone.</p>
      <dl className="grid grid-cols-[6rem_1fr] gap-2">
        <dt className="font-medium">What</dt>
        <dd>{props.inputs.title.trim() || "Untitled"}</dd>
        <dt className="font-medium">When</dt>
        <dd>
          {props.when}
          <br />
          {props.time}
        </dd>
        {confirmationAnswers(props.questions, props.answers).map((a) => (
          <div key={a.label} className="contents">
            <dt className="font-medium">{a.label}</dt>
            <dd>{a.value}</dd>
          </div>
        ))}
      </dl>
      {changes.length > 0 && (
        <p>
          Need to make a change?{" "}
          {changes.map((c, i) => (
            <span key={c}>
              {i > 0 && " or "}
              <button type="button" className="underline" onClick={props.onClose}>
                {c}
              </button>
            </span>
          ))}
        </p>
      )}
    </div>
  );
}
