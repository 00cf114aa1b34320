import { useEffect, useMemo, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useBlocker } from "@tanstack/react-router";
import { format } from "date-fns";
import { Loader2, PanelLeft, PanelRight, X } from "lucide-react";
import { mutations } from "@/app/mutations";
import { failureMessage, toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { isPaletteColor, SWATCH_CLASS } from "@/components/color-picker/palette";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import { DatePicker, dayOf } from "@/components/ui/date-picker";
import { FieldError, Input } from "@/components/ui/input";
import { SearchablePopover } from "@/components/ui/searchable-popover";
import { Select } from "@/components/ui/select";
import { Switch } from "@/components/ui/switch";
import { Tooltip } from "@/components/ui/tooltip";
import { useWorkspaceUsers, workspaceUserLabel } from "@/features/facets/hooks";
import type { RecordWithFacets } from "@/features/facets/types";
import { useWorkspacePreferences, useWorkspaceTimezone } from "@/features/settings/useWorkspacePreferences";
import type { Answers } from "@/features/scheduling/booking-answers";
import { questionsOf, type AppointmentType, type StoredQuestion } from "@/features/scheduling/editor-model";
import { QuestionInputs } from "@/features/scheduling/QuestionInputs";
import { ContactPicker } from "./ContactPicker";
import { useFloatingPanel } from "./floating";
import {
  blockLabel,
  busyEntriesOf,
  conflictsOf,
  conflictSummary,
  endTimeOptions,
  fillFromContact,
  formErrors,
  formOfAppointment,
  hasUnsavedChanges,
  instantsOf,
  missingAnswers,
  newForm,
  saveBody,
  saveProblem,
  startTimeOptions,
  withEndDate,
  withEndTime,
  withStartDate,
  withStartTime,
  type Appointment,
  type PanelForm,
} from "./panel-model";
import { appointmentPanelStore, type AppointmentPanelRequest } from "./store";

const dateLabel = (date: Date) => format(date, "EEE, MMM d, yyyy");

/** Loads what the form starts from, then hands over to the form itself. */
export function AppointmentPanel(props: { request: AppointmentPanelRequest; onClose: () => void }) {
  const { request } = props;
  const timeZone = useWorkspaceTimezone();
  const defaults = useWorkspacePreferences("workspaceDefaults", { toast: false });
  const defaultLocation = String(defaults.get("location", "") ?? "");
  const editingId = request.mode === "edit" ? request.appointmentId : null;
  const detail = useQuery({ ...queries.appointments.detail(editingId ?? ""), enabled: !!editingId });
  const floating = useFloatingPanel(request.anchor);

  const ready = !defaults.isLoading && (!editingId || detail.isSuccess);
  const loaded = (detail.data ?? null) as Appointment | null;

  return (
    <section
      role="dialog"
      aria-label={editingId ? "Edit appointment" : "New appointment"}
      className="fixed z-40 flex flex-col overflow-hidden rounded-lg border border-border bg-panel text-foreground shadow-xl"
      style={floating.style}
    >
      {!ready ? (
        <div className="flex items-center justify-between gap-2 p-3">
          <p className="text-sm text-muted-foreground">
            {detail.isError || (editingId && detail.isSuccess && !loaded)
              ? "The appointment could not be loaded."
              : "Loading..."}
          </p>
          <Button variant="ghost" size="icon" aria-label="Close" onClick={props.onClose}>
            <X />
          </Button>
        </div>
      ) : editingId && !loaded ? (
        <div className="flex items-center justify-between gap-2 p-3">
          <p className="text-sm text-muted-foreground">The appointment could not be loaded.</p>
          <Button variant="ghost" size="icon" aria-label="Close" onClick={props.onClose}>
            <X />
          </Button>
        </div>
      ) : (
        <PanelForm
          request={request}
          loaded={loaded}
          timeZone={timeZone}
          defaultLocation={defaultLocation}
          floating={floating}
          onClose={props.onClose}
        />
      )}
    </section>
  );
}

function TypeDot({ color }: { color?: string | null }) {
  const c = color && isPaletteColor(color) ? color : "blue";
  return <span aria-hidden className={cn("inline-block size-2.5 shrink-0 rounded-full", SWATCH_CLASS[c])} />;
}

function PanelForm(props: {
  request: AppointmentPanelRequest;
  loaded: Appointment | null;
  timeZone: string;
  defaultLocation: string;
  floating: ReturnType<typeof useFloatingPanel>;
  onClose: () => void;
}) {
  const { loaded, timeZone, defaultLocation, floating } = props;
  const queryClient = useQueryClient();
  const initial = useMemo<PanelForm>(
    () =>
      loaded
        ? formOfAppointment(loaded, { timeZone, location: defaultLocation })
        : props.request.mode === "create"
          ? newForm(props.request, { timeZone, location: defaultLocation, appointmentTypeId: "" })
          : newForm(
              { start: Date.now(), end: Date.now() + 3_600_000 },
              {
                timeZone,
                location: defaultLocation,
                appointmentTypeId: "",
              },
            ),
    // The form starts once; later changes of the defaults do not overwrite what is being typed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );
  const [form, setForm] = useState<PanelForm>(initial);
  const [touched, setTouched] = useState<Set<string>>(new Set());
  const [saving, setSaving] = useState(false);
  const [confirmCancel, setConfirmCancel] = useState(false);
  const [confirmDiscard, setConfirmDiscard] = useState(false);
  const touch = (key: string) => setTouched((t) => (t.has(key) ? t : new Set(t).add(key)));

  const types = useQuery(queries.appointmentTypes.get());
  const typeList = (types.data ?? []) as AppointmentType[];
  const shownTypes = typeList.filter((t) => t.status !== "archived" || t.id === form.appointmentTypeId);
  // A new appointment takes the first type once the list is there.
  useEffect(() => {
    if (loaded || form.appointmentTypeId || shownTypes.length === 0) return;
    setForm((f) => (f.appointmentTypeId ? f : { ...f, appointmentTypeId: shownTypes[0]!.id }));
  }, [loaded, form.appointmentTypeId, shownTypes]);

  const storedQuestions = useQuery({
    ...queries.appointmentTypeQuestions.get(form.appointmentTypeId),
    enabled: !!form.appointmentTypeId,
  });
  const questions = useMemo(
    () => questionsOf((storedQuestions.data ?? []) as StoredQuestion[]).filter((q) => q.enabled),
    [storedQuestions.data],
  );

  // The calendar draws its selection from the panel's times.
  const span = useMemo(() => {
    if (!form.startDate || !form.endDate) return null;
    const { start, end } = instantsOf(form, timeZone);
    return Number.isFinite(start) && Number.isFinite(end) ? { start, end, allDay: form.allDay } : null;
  }, [form, timeZone]);
  useEffect(() => appointmentPanelStore.setSpan(span), [span]);

  const users = useWorkspaceUsers();
  const busy = useQuery({
    ...queries.busyBlocks.get({
      rangeStart: form.startDate,
      rangeEnd: form.endDate,
      workspaceUserIds: form.advisorIds.join(","),
    }),
    enabled: form.advisorIds.length > 0 && !!form.startDate && !!form.endDate,
  });
  const conflicts = useMemo(
    () => (span ? conflictsOf(busyEntriesOf(busy.data), span, loaded?.id) : new Map()),
    [busy.data, span, loaded?.id],
  );
  const conflicted = form.advisorIds.filter((id) => conflicts.has(id)).length;

  const dirty = hasUnsavedChanges(form, questions, { loaded: loaded ? initial : null, defaultLocation });
  const errors = formErrors(form);
  const missing = missingAnswers(questions, form.questionAnswers);
  const canSave = Object.keys(errors).length === 0 && missing.length === 0 && !saving;

  // Leaving the page with unsaved changes asks first; a clean panel closes with the page.
  const leaving = useRef(false);
  const blocker = useBlocker({
    shouldBlockFn: ({ current, next }) => {
      if (current.pathname === next.pathname) return false;
      if (dirty) return true;
      props.onClose();
      return false;
    },
    enableBeforeUnload: () => dirty,
    withResolver: true,
  });

  const requestClose = () => (dirty ? setConfirmDiscard(true) : props.onClose());

  const invalidate = () =>
    Promise.all([
      queryClient.invalidateQueries({ queryKey: queryKeys.appointments.root }),
      queryClient.invalidateQueries({ queryKey: queryKeys.busyBlocks.root }),
      queryClient.invalidateQueries({ queryKey: ["contacts", "appointments"] }),
    ]);

  const save = async () => {
    const problem = saveProblem(form, questions, timeZone);
    if (problem) {
      toast.error(problem);
      return;
    }
    setSaving(true);
    try {
      const body = saveBody(form, questions, timeZone, loaded);
      if (loaded) await mutations.appointments.update({ id: loaded.id, ...body });
      else await mutations.appointments.create(body);
      toast.success(loaded ? "Appointment updated." : "Appointment created.");
      void invalidate();
      props.onClose();
    } catch (error) {
      toast.error(failureMessage(error));
    } finally {
      setSaving(false);
    }
  };

  const cancelAppointment = async () => {
    if (!loaded) return;
    try {
      await mutations.appointments.update({ id: loaded.id, status: "cancelled" });
      toast.success("Appointment cancelled.");
      void invalidate();
      props.onClose();
    } catch (error) {
      const message = failureMessage(error);
      toast.error(message === "Something went wrong." ? "Failed to cancel appointment." : message);
    }
  };

  const chooseContact = async (id: string | null, record?: RecordWithFacets) => {
    setForm((f) => ({ ...f, contactId: id }));
    if (!id) return;
    const contact =
      record ??
      ((await queryClient.fetchQuery(queries.contacts.detail(id)).catch(() => null)) as RecordWithFacets | null);
    if (contact)
      setForm((f) =>
        f.contactId === id ? { ...f, questionAnswers: fillFromContact(questions, f.questionAnswers, contact) } : f,
      );
  };

  const questionErrors: Record<string, string> = {};
  for (const q of missing)
    if (touched.has(`q:${q.identifier}`)) questionErrors[q.identifier] = "This field is required.";

  const endOptions = endTimeOptions(form, form.endTime).map((o) => ({
    value: o.value,
    textValue: o.label,
    label: o.length ? (
      <span>
        {o.label} <span className="text-muted-foreground">({o.length})</span>
      </span>
    ) : (
      o.label
    ),
  }));

  return (
    <>
      <header
        className="flex shrink-0 cursor-grab items-center gap-1 border-b border-border p-2 select-none active:cursor-grabbing"
        {...floating.handle}
      >
        <div className="min-w-0 flex-1">
          <Select
            aria-label="Appointment type"
            value={form.appointmentTypeId}
            onValueChange={(appointmentTypeId) => setForm((f) => ({ ...f, appointmentTypeId }))}
            placeholder="Appointment type"
            invalid={!!errors.appointmentTypeId && types.isSuccess}
            options={shownTypes.map((t) => ({
              value: t.id,
              textValue: t.title,
              label: (
                <span className="flex items-center gap-2">
                  <TypeDot color={t.color} />
                  {t.title}
                </span>
              ),
            }))}
          />
        </div>
        <Button
          variant="ghost"
          size="icon"
          aria-label="Dock to the left"
          aria-pressed={floating.dock === "left"}
          onClick={() => floating.setDock(floating.dock === "left" ? null : "left")}
        >
          <PanelLeft />
        </Button>
        <Button
          variant="ghost"
          size="icon"
          aria-label="Dock to the right"
          aria-pressed={floating.dock === "right"}
          onClick={() => floating.setDock(floating.dock === "right" ? null : "right")}
        >
          <PanelRight />
        </Button>
        <Button variant="ghost" size="icon" aria-label="Close" onClick={requestClose}>
          <X />
        </Button>
      </header>

      <div className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto p-3 text-sm [&>*]:shrink-0">
        {errors.appointmentTypeId && types.isSuccess && <FieldError>{errors.appointmentTypeId}</FieldError>}
        <div className="flex flex-col gap-1">
          <label htmlFor="appointment-title" className="sr-only">
            Title
          </label>
          <Input
            id="appointment-title"
            placeholder="Title"
            value={form.title}
            aria-invalid={touched.has("title") && !!errors.title ? true : undefined}
            onChange={(e) => setForm((f) => ({ ...f, title: e.target.value }))}
            onBlur={() => touch("title")}
            className="text-base font-medium"
          />
          {touched.has("title") && <FieldError>{errors.title}</FieldError>}
        </div>

        <div className="grid grid-cols-[1fr_10rem] gap-2">
          <DatePicker
            aria-label="Start date"
            value={form.startDate}
            onChange={(date) => date && setForm((f) => withStartDate(f, date))}
            placeholder="Select start date"
            format={dateLabel}
            invalid={!!errors.startDate}
          />
          {!form.allDay && (
            <Select
              aria-label="Start time"
              value={form.startTime}
              onValueChange={(time) => setForm((f) => withStartTime(f, time))}
              options={startTimeOptions(form.startTime)}
              placeholder="Start time"
            />
          )}
          <DatePicker
            aria-label="End date"
            value={form.endDate}
            onChange={(date) => date && setForm((f) => withEndDate(f, date))}
            placeholder="Select end date"
            format={dateLabel}
            invalid={!!errors.endDate}
            disabledDays={form.startDate ? { before: dayOf(form.startDate)! } : undefined}
          />
          {!form.allDay && (
            <Select
              aria-label="End time"
              value={form.endTime}
              onValueChange={(time) => setForm((f) => withEndTime(f, time))}
              options={endOptions}
              placeholder="End time"
            />
          )}
        </div>
        <FieldError>{errors.startDate ?? errors.endDate}</FieldError>
        <label className="flex items-center gap-2">
          <Switch
            aria-label="All day"
            checked={form.allDay}
            onCheckedChange={(allDay) =>
              setForm((f) => (allDay ? { ...f, allDay, startTime: "00:00", endTime: "23:59" } : { ...f, allDay }))
            }
          />
          <span>All day</span>
        </label>

        <div className="flex flex-col gap-1">
          <span className="text-xs font-medium text-muted-foreground">Contact</span>
          <ContactPicker value={form.contactId} onChange={(id, record) => void chooseContact(id, record)} />
        </div>

        <Advisors
          advisorIds={form.advisorIds}
          onChange={(advisorIds) => setForm((f) => ({ ...f, advisorIds }))}
          users={users.data ?? []}
          conflicts={conflicts}
          loading={busy.isFetching && !busy.data}
          conflicted={conflicted}
          timeZone={timeZone}
        />

        <Input
          aria-label="Location"
          placeholder="Add location..."
          value={form.location}
          onChange={(e) => setForm((f) => ({ ...f, location: e.target.value }))}
        />
        <textarea
          aria-label="Description"
          placeholder="Add description..."
          rows={2}
          value={form.description}
          onChange={(e) => setForm((f) => ({ ...f, description: e.target.value }))}
          className="rounded-md border border-border bg-panel px-3 py-2 text-sm outline-none placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring"
        />

        {questions.length > 0 && (
          <div className="flex flex-col gap-3 border-t border-border pt-3">
            <QuestionInputs
              questions={questions}
              idPrefix="appointment-question"
              answers={form.questionAnswers as Answers}
              errors={questionErrors}
              onAnswers={(answers) => {
                for (const q of questions)
                  if (answers[q.identifier] !== form.questionAnswers[q.identifier]) touch(`q:${q.identifier}`);
                setForm((f) => ({ ...f, questionAnswers: { ...f.questionAnswers, ...answers } }));
              }}
            />
          </div>
        )}
      </div>

      <footer className="flex shrink-0 items-center justify-between gap-2 border-t border-border p-2">
        {loaded && loaded.status !== "cancelled" ? (
          <Button variant="ghost" className="text-destructive" onClick={() => setConfirmCancel(true)}>
            Cancel Appointment
          </Button>
        ) : (
          <span />
        )}
        <Button disabled={!canSave} onClick={() => void save()}>
          {loaded ? "Save" : "Create"}
        </Button>
      </footer>

      <ConfirmDialog
        open={confirmCancel}
        onOpenChange={setConfirmCancel}
        title="Cancel appointment?"
        description="This will mark the appointment as cancelled. Participants will be notified of this change."
        cancelLabel="Keep Appointment"
        confirmLabel="Cancel Appointment"
        busyLabel="Cancelling..."
        onConfirm={cancelAppointment}
      />
      <ConfirmDialog
        open={confirmDiscard}
        onOpenChange={setConfirmDiscard}
        title="Discard unsaved changes?"
        description="You have unsaved changes to your appointment. Are you sure you want to close?"
        cancelLabel="Keep editing"
        confirmLabel="Discard"
        busyLabel="Discard"
        onConfirm={async () => props.onClose()}
      />
      <ConfirmDialog
        open={blocker.status === "blocked"}
        onOpenChange={(open) => {
          if (!open && !leaving.current) blocker.reset?.();
        }}
        title="Discard unsaved changes?"
        description="You have unsaved changes to your appointment. Are you sure you want to leave this page?"
        cancelLabel="Stay"
        confirmLabel="Leave"
        busyLabel="Leave"
        onConfirm={async () => {
          leaving.current = true;
          blocker.proceed?.();
          props.onClose();
        }}
      />
    </>
  );
}

function Advisors(props: {
  advisorIds: string[];
  onChange: (ids: string[]) => void;
  users: { id: string; displayName?: string | null; email?: string | null; status?: string | null }[];
  conflicts: Map<string, { title?: string | null; start: string; end: string }[]>;
  loading: boolean;
  conflicted: number;
  timeZone: string;
}) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const label = (id: string) => {
    const user = props.users.find((u) => u.id === id);
    return user?.displayName || "Unknown";
  };
  const needle = search.trim().toLowerCase();
  const options = props.users
    .filter((u) => u.status !== "removed")
    .filter((u) => !needle || workspaceUserLabel(u).toLowerCase().includes(needle));
  const toggle = (id: string) =>
    props.onChange(
      props.advisorIds.includes(id) ? props.advisorIds.filter((a) => a !== id) : [...props.advisorIds, id],
    );

  return (
    <div className="flex flex-col gap-1">
      <SearchablePopover
        open={open}
        onOpenChange={setOpen}
        search={search}
        onSearchChange={setSearch}
        searchPlaceholder="Search advisors..."
        searchLabel="Search advisors"
        listLabel="Advisors"
        emptyText="No advisors found"
        trigger={
          <button
            type="button"
            role="combobox"
            aria-expanded={open}
            aria-label="Advisors"
            className="flex h-9 w-full items-center rounded-md border border-border bg-panel px-3 text-left text-sm text-muted-foreground"
          >
            Add advisors
          </button>
        }
        options={options.map((u) => ({
          key: u.id,
          selected: props.advisorIds.includes(u.id),
          content: <span className="flex-1 truncate">{u.displayName || "Unknown"}</span>,
          onSelect: () => toggle(u.id),
        }))}
      />
      {props.conflicted > 0 && (
        <p className="text-xs font-medium text-amber-700 dark:text-amber-400">{conflictSummary(props.conflicted)}</p>
      )}
      {props.advisorIds.length > 0 && (
        <ul aria-label="Chosen advisors" className="flex flex-col gap-1">
          {props.advisorIds.map((id) => {
            const blocks = props.conflicts.get(id);
            return (
              <li key={id} className="flex items-center gap-2 rounded-md px-1 py-0.5">
                <span className="min-w-0 flex-1 truncate">{label(id)}</span>
                {props.loading ? (
                  <Loader2 aria-label="Checking availability" className="size-3.5 animate-spin text-muted-foreground" />
                ) : blocks ? (
                  <Tooltip
                    content={blocks.map((b, i) => (
                      <div key={i}>{blockLabel(b, props.timeZone)}</div>
                    ))}
                  >
                    <span
                      tabIndex={0}
                      className="rounded bg-amber-500/15 px-1.5 py-0.5 text-xs font-medium text-amber-800 dark:text-amber-300"
                    >
                      <span>Busy</span>
                      <span className="sr-only">: {blocks.map((b) => blockLabel(b, props.timeZone)).join("; ")}</span>
                    </span>
                  </Tooltip>
                ) : null}
                <Button variant="ghost" size="icon" aria-label={`Remove ${label(id)}`} onClick={() => toggle(id)}>
                  <X />
                </Button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
