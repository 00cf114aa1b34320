// The page a customer opens from a booking link: pick a time, say who they are and answer the
// type's questions, then see the booking confirmed. No sign-in; times are in the visitor's zone.
import { useEffect, useMemo, useRef, useState, type FormEvent } from "react";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { CalendarCheck, Clock } from "lucide-react";
import { ServiceError } from "@/app/api";
import { PhoneInput } from "@/components/phone-input/PhoneInput";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { FieldError, Input, Label } from "@/components/ui/input";
import { TimezonePicker } from "@/features/settings/TimezonePicker";
import { confirmationAnswers, type Answers } from "@/features/scheduling/booking-answers";
import { BookingCalendar, longDate, zoneLongName } from "@/features/scheduling/BookingCalendar";
import { formatClock, wallTimeAt } from "@/features/scheduling/booking-slots";
import { QuestionInputs } from "@/features/scheduling/QuestionInputs";
import { bookingOfferQuery, bookSlot, type BookingConfirmation, type BookingOffer } from "./booking-api";
import {
  answersToSend,
  emptyVisitor,
  hasErrors,
  validateBooking,
  type FormErrors,
  type VisitorDetails,
} from "./booking-form";
import { offeredSlots, slotsByVisitorDate, type OfferedSlot } from "./public-slots";

export const browserTimeZone = () => {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";
  } catch {
    return "UTC";
  }
};

const timeIn = (instant: number, zone: string) => formatClock(wallTimeAt(instant, zone).time, "12h");

function Frame(props: { children: React.ReactNode }) {
  return (
    <main className="flex min-h-full justify-center bg-background p-4 text-foreground sm:p-8">
      <div className="w-full max-w-4xl">{props.children}</div>
    </main>
  );
}

export function PublicBookingPage(props: { workspaceSlug: string; typeSlug: string }) {
  const query = useQuery(bookingOfferQuery(props.workspaceSlug, props.typeSlug));
  useEffect(() => {
    if (query.data) document.title = `${query.data.title} | ${query.data.workspaceName}`;
  }, [query.data]);

  if (query.isPending)
    return (
      <Frame>
        <p role="status" className="p-6 text-center text-sm text-muted-foreground">
          Loading...
        </p>
      </Frame>
    );
  if (query.isError)
    return (
      <Frame>
        <QueryErrorState error={query.error} onRetry={() => void query.refetch()} retrying={query.isFetching} />
      </Frame>
    );
  if (!query.data)
    return (
      <Frame>
        <div className="flex flex-col items-center gap-2 p-6 text-center">
          <h1 className="text-2xl font-semibold">Booking page not found</h1>
          <p className="text-sm text-muted-foreground">
            This link may be mistyped, or this appointment is no longer offered.
          </p>
        </div>
      </Frame>
    );
  return (
    <Frame>
      <BookingFlow offer={query.data} workspaceSlug={props.workspaceSlug} typeSlug={props.typeSlug} />
    </Frame>
  );
}

type Step = "time" | "details" | "done";

function BookingFlow(props: { offer: BookingOffer; workspaceSlug: string; typeSlug: string }) {
  const { offer } = props;
  const queryClient = useQueryClient();
  const [zone, setZone] = useState(browserTimeZone);
  const [step, setStep] = useState<Step>("time");
  const [date, setDate] = useState<string | null>(null);
  const [month, setMonth] = useState<string | null>(null);
  const [slot, setSlot] = useState<OfferedSlot | null>(null);
  const [details, setDetails] = useState<VisitorDetails>(emptyVisitor);
  const [answers, setAnswers] = useState<Answers>({});
  const [errors, setErrors] = useState<FormErrors>({});
  const [notice, setNotice] = useState<string | null>(null);
  const [booked, setBooked] = useState<BookingConfirmation | null>(null);
  // Read once per answer from the service, so the offered times do not drift while the page is open.
  const [now, setNow] = useState(() => Date.now() + offer.clockOffset);
  useEffect(() => setNow(Date.now() + offer.clockOffset), [offer]);

  const byDate = useMemo(() => slotsByVisitorDate(offeredSlots(offer.settings, now), zone), [offer, now, zone]);
  const firstDate = byDate.keys().next().value ?? null;
  const shownDate = date && byDate.has(date) ? date : firstDate;
  const today = wallTimeAt(now, zone).date;
  const daySlots = shownDate ? (byDate.get(shownDate) ?? []) : [];

  const book = useMutation({
    mutationFn: () =>
      bookSlot(props.workspaceSlug, props.typeSlug, {
        startTime: new Date(slot!.start).toISOString(),
        timeZone: zone,
        firstName: details.firstName.trim(),
        lastName: details.lastName.trim(),
        email: details.email.trim(),
        ...(details.phoneNumber ? { phoneNumber: details.phoneNumber } : {}),
        answers: answersToSend(offer.questions, answers),
      }),
    onSuccess: (result) => {
      setBooked(result);
      setStep("done");
    },
    onError: (error) => {
      if (error instanceof ServiceError && error.status === 409) {
        // Someone took the time meanwhile: offer what is left, keeping what the visitor typed.
        setNotice(error.message || "This time is no longer available. Please choose another time.");
        setSlot(null);
        setStep("time");
        void queryClient.invalidateQueries({
          queryKey: bookingOfferQuery(props.workspaceSlug, props.typeSlug).queryKey,
        });
      }
    },
  });

  const choose = (s: OfferedSlot) => {
    setSlot(s);
    setNotice(null);
    book.reset();
    setStep("details");
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const found = validateBooking(details, offer.questions, answers);
    setErrors(found);
    if (hasErrors(found) || !slot || book.isPending) return;
    book.mutate();
  };

  const when = (s: { start: number; end: number }) => {
    const day = wallTimeAt(s.start, zone).date;
    return {
      date: longDate(day),
      time: `${timeIn(s.start, zone)} - ${timeIn(s.end, zone)} (${zoneLongName(zone, day)})`,
    };
  };

  return (
    <div className="flex flex-col overflow-hidden rounded-xl border border-border bg-panel shadow-sm md:flex-row">
      <aside
        aria-label="Booking summary"
        className="flex shrink-0 flex-col gap-2 border-b border-border p-6 md:w-64 md:border-r md:border-b-0"
      >
        <p className="text-sm text-muted-foreground">{offer.workspaceName}</p>
        <h1 className="text-xl font-semibold">{offer.title}</h1>
        {offer.description && <p className="text-sm whitespace-pre-line text-muted-foreground">{offer.description}</p>}
        <p className="flex items-center gap-2 text-sm">
          <Clock className="size-4 text-muted-foreground" aria-hidden />
          {offer.settings.duration} min
        </p>
        {slot && step !== "time" && (
          <p className="flex items-start gap-2 text-sm">
            <CalendarCheck className="mt-0.5 size-4 shrink-0 text-muted-foreground" aria-hidden />
            <span>
              {when(slot).date}
              <br />
              {when(slot).time}
            </span>
          </p>
        )}
      </aside>
      <section className="min-w-0 flex-1 p-6">
        {step === "time" && (
          <TimeStep
            byDate={byDate}
            shownDate={shownDate}
            month={month ?? (shownDate ?? today).slice(0, 7)}
            onMonth={setMonth}
            onDate={(d) => setDate(d)}
            slots={daySlots}
            zone={zone}
            onZone={setZone}
            notice={notice}
            onChoose={choose}
          />
        )}
        {step === "details" && slot && (
          <DetailsStep
            offer={offer}
            details={details}
            onDetails={setDetails}
            answers={answers}
            onAnswers={setAnswers}
            errors={errors}
            pending={book.isPending}
            failure={
              book.error && !(book.error instanceof ServiceError && book.error.status === 409) ? book.error : null
            }
            onBack={() => {
              book.reset();
              setStep("time");
            }}
            onSubmit={submit}
          />
        )}
        {step === "done" && booked && slot && (
          <Confirmation offer={offer} booked={booked} fallback={slot} answers={answers} when={when} />
        )}
      </section>
    </div>
  );
}

function TimeStep(props: {
  byDate: Map<string, OfferedSlot[]>;
  shownDate: string | null;
  month: string;
  onMonth: (month: string) => void;
  onDate: (date: string) => void;
  slots: OfferedSlot[];
  zone: string;
  onZone: (zone: string) => void;
  notice: string | null;
  onChoose: (slot: OfferedSlot) => void;
}) {
  // Back from a refused booking, the keyboard starts at the reason rather than at the top of the page.
  const noticeRef = useRef<HTMLParagraphElement>(null);
  useEffect(() => noticeRef.current?.focus(), [props.notice]);
  return (
    <div className="flex flex-col gap-4">
      <h2 className="text-lg font-semibold">Choose a date and time</h2>
      {props.notice && (
        <p
          ref={noticeRef}
          role="alert"
          tabIndex={-1}
          className="rounded-md bg-destructive/10 px-3 py-2 text-sm text-destructive outline-none"
        >
          {props.notice}
        </p>
      )}
      {props.byDate.size === 0 ? (
        <p className="text-sm text-muted-foreground">There are no times available to book at the moment.</p>
      ) : (
        <div className="flex flex-col gap-6 lg:flex-row">
          <BookingCalendar
            month={props.month}
            onMonth={props.onMonth}
            selected={props.shownDate}
            bookable={(d) => props.byDate.has(d)}
            onSelect={(d) => {
              props.onDate(d);
              props.onMonth(d.slice(0, 7));
            }}
          />
          <div className="flex min-w-0 flex-1 flex-col gap-2">
            {props.shownDate && <h3 className="text-sm font-medium">{longDate(props.shownDate)}</h3>}
            {props.slots.length === 0 ? (
              <p className="text-sm text-muted-foreground">No available times on this date.</p>
            ) : (
              <ul
                aria-label="Available times"
                className="grid max-h-80 grid-cols-2 gap-2 overflow-y-auto sm:grid-cols-3"
              >
                {props.slots.map((s) => (
                  <li key={s.start}>
                    <Button variant="outline" className="w-full" onClick={() => props.onChoose(s)}>
                      {timeIn(s.start, props.zone)}
                    </Button>
                  </li>
                ))}
              </ul>
            )}
          </div>
        </div>
      )}
      <div className="flex max-w-sm flex-col gap-1">
        <Label htmlFor="booking-time-zone">Time zone</Label>
        <TimezonePicker id="booking-time-zone" value={props.zone} onChange={props.onZone} />
      </div>
    </div>
  );
}

function DetailsStep(props: {
  offer: BookingOffer;
  details: VisitorDetails;
  onDetails: (details: VisitorDetails) => void;
  answers: Answers;
  onAnswers: (answers: Answers) => void;
  errors: FormErrors;
  pending: boolean;
  failure: Error | null;
  onBack: () => void;
  onSubmit: (event: FormEvent) => void;
}) {
  const firstField = useRef<HTMLInputElement>(null);
  useEffect(() => firstField.current?.focus(), []);
  const field = (name: keyof VisitorDetails, label: string, type: string, autoComplete: string) => {
    const id = `booking-${name}`;
    const error = props.errors[name];
    return (
      <div className="flex flex-col gap-1">
        <Label htmlFor={id}>{label}</Label>
        <Input
          ref={name === "firstName" ? firstField : undefined}
          id={id}
          type={type}
          autoComplete={autoComplete}
          value={props.details[name]}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? `${id}-error` : undefined}
          onChange={(e) => props.onDetails({ ...props.details, [name]: e.target.value })}
        />
        <FieldError id={`${id}-error`}>{error}</FieldError>
      </div>
    );
  };
  return (
    <form noValidate onSubmit={props.onSubmit} className="flex flex-col gap-4" aria-label="Your details">
      <h2 className="text-lg font-semibold">Your details</h2>
      <div className="grid gap-4 sm:grid-cols-2">
        {field("firstName", "First name *", "text", "given-name")}
        {field("lastName", "Last name *", "text", "family-name")}
      </div>
      {field("email", "Email *", "email", "email")}
      <div className="flex flex-col gap-1">
        <Label htmlFor="booking-phoneNumber">Phone number</Label>
        <PhoneInput
          id="booking-phoneNumber"
          value={props.details.phoneNumber}
          invalid={!!props.errors.phoneNumber}
          onChange={(phoneNumber) => props.onDetails({ ...props.details, phoneNumber })}
        />
        <FieldError id="booking-phoneNumber-error">{props.errors.phoneNumber}</FieldError>
      </div>
      <QuestionInputs
        questions={props.offer.questions}
        answers={props.answers}
        onAnswers={props.onAnswers}
        idPrefix="booking-question"
        errors={props.errors.answers}
      />
      {props.failure && (
        <p role="alert" className="rounded-md bg-destructive/10 px-3 py-2 text-sm text-destructive">
          {props.failure.message || "The booking could not be made. Please try again."}
        </p>
      )}
      <div className="flex justify-between gap-2">
        <Button variant="outline" onClick={props.onBack} disabled={props.pending}>
          Back
        </Button>
        <Button type="submit" disabled={props.pending} aria-busy={props.pending || undefined}>
          {props.pending ? "Booking..." : "Book"}
        </Button>
      </div>
    </form>
  );
}

function Confirmation(props: {
  offer: BookingOffer;
  booked: BookingConfirmation;
  fallback: OfferedSlot;
  answers: Answers;
  when: (s: { start: number; end: number }) => { date: string; time: string };
}) {
  const start = new Date(props.booked.appointment.startTime).getTime();
  const end = new Date(props.booked.appointment.endTime).getTime();
  const valid = Number.isFinite(start) && Number.isFinite(end);
  const shown = props.when(valid ? { start, end } : props.fallback);
  const heading = useRef<HTMLHeadingElement>(null);
  useEffect(() => heading.current?.focus(), []);
  return (
    <div className="flex flex-col gap-3 text-sm" role="status">
      <h2 ref={heading} tabIndex={-1} className="text-lg font-semibold outline-none">
        This meeting is scheduled
      </h2>
      <p className="text-muted-foreground">You are booked with {props.offer.workspaceName}.</p>
      <dl className="grid grid-cols-[6rem_1fr] gap-2">
        <dt className="font-medium">What</dt>
        <dd>{props.booked.title || props.offer.title}</dd>
        <dt className="font-medium">When</dt>
        <dd>
          {shown.date}
          <br />
          {shown.time}
        </dd>
        {confirmationAnswers(props.offer.questions, props.answers).map((a) => (
          <div key={a.label} className="contents">
            <dt className="font-medium">{a.label}</dt>
            <dd>{a.value}</dd>
          </div>
        ))}
      </dl>
    </div>
  );
}
