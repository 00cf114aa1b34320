// What a customer would see on the booking page, from the editor's unsaved
// values. Nothing is booked.
import { useEffect, useMemo, useState } from "react";
import type { WeeklySchedule } from "@/components/weekly-schedule-editor";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { DialogShell } from "@/components/ui/form-dialog";
import { TimezonePicker } from "@/features/settings/TimezonePicker";
import { confirmationAnswers, requiredAnswered, type Answers } from "./booking-answers";
import { BookingCalendar, DAYS, dateParts, longDate, shortDate, zoneLongName } from "./BookingCalendar";
import { QuestionInputs } from "./QuestionInputs";
import {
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
  const [answers, setAnswers] = useState<Answers>({});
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
              <BookingCalendar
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

function QuestionsStep(props: {
  questions: Question[];
  answers: Answers;
  onAnswers: (answers: Answers) => void;
  onBack: () => void;
  onContinue: () => void;
}) {
  return (
    <div className="flex flex-col gap-4">
      <QuestionInputs
        questions={props.questions}
        answers={props.answers}
        onAnswers={props.onAnswers}
        idPrefix="preview"
      />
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

function Confirmation(props: {
  inputs: PreviewInputs;
  questions: Question[];
  answers: Answers;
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
