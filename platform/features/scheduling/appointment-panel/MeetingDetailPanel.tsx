import { useState, type ReactNode } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { Pencil, X } from "lucide-react";
import { mutations } from "@/app/mutations";
import { failureMessage, toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { isPaletteColor, SWATCH_CLASS } from "@/components/color-picker/palette";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import { useReferenceLabel } from "@/features/facets/hooks";
import { formatIn } from "@/features/scheduling/calendar/calendar-model";
import { questionsOf, type AppointmentType, type StoredQuestion } from "@/features/scheduling/editor-model";
import { useWorkspaceTimezone } from "@/features/settings/useWorkspacePreferences";
import { answersOf, type Appointment, type Participant } from "./panel-model";
import { appointmentPanelStore } from "./store";

const STATUS_CLASS: Record<string, string> = {
  confirmed: "bg-green-100 text-green-800 dark:bg-green-500/20 dark:text-green-300",
  cancelled: "bg-red-100 text-red-800 dark:bg-red-500/20 dark:text-red-300",
};
const RESPONSES: Record<string, string> = {
  accepted: "Accepted",
  declined: "Declined",
  tentative: "Maybe",
  needs_action: "Awaiting reply",
};

/** When an appointment happens, in the workspace's zone: its day(s), and its hours unless all day. */
export function meetingWhen(appointment: Pick<Appointment, "startTime" | "endTime" | "allDay">, zone: string) {
  const start = Date.parse(appointment.startTime);
  const end = Date.parse(appointment.endTime);
  if (!Number.isFinite(start) || !Number.isFinite(end)) return { day: "", hours: "" };
  const startDay = formatIn(start, zone, "EEEE, MMMM d, yyyy");
  const endDay = formatIn(end, zone, "EEEE, MMMM d, yyyy");
  if (appointment.allDay) return { day: startDay === endDay ? startDay : `${startDay} – ${endDay}`, hours: "All day" };
  const hours =
    startDay === endDay
      ? `${formatIn(start, zone, "h:mm a")} – ${formatIn(end, zone, "h:mm a")}`
      : `${formatIn(start, zone, "h:mm a")} – ${formatIn(end, zone, "EEE, MMM d, h:mm a")}`;
  return { day: startDay, hours: `${hours} (${zoneName(start, zone)})` };
}

function zoneName(instant: number, zone: string) {
  const parts = new Intl.DateTimeFormat("en-US", { timeZone: zone, timeZoneName: "long" }).formatToParts(instant);
  return parts.find((p) => p.type === "timeZoneName")?.value ?? zone;
}

/** A stored answer as read: yes or no, option labels, or the text itself. */
function answerText(value: unknown, options: { value: string; label: string }[]): string {
  if (typeof value === "boolean") return value ? "Yes" : "No";
  const label = (v: string) => options.find((o) => o.value === v)?.label ?? v;
  if (Array.isArray(value)) return value.map((v) => label(String(v))).join(", ");
  return label(String(value));
}

function ParticipantName({ p }: { p: Participant }) {
  const contact = useReferenceLabel(p.contactId ? "contact" : undefined, p.contactId ?? "", p.contactName ?? undefined);
  const member = useReferenceLabel(p.workspaceUserId ? "workspace_user" : undefined, p.workspaceUserId ?? "");
  if (p.contactId)
    return (
      <Link to="/contacts/$contactId" params={{ contactId: p.contactId }} className="truncate hover:underline">
        {contact}
      </Link>
    );
  if (p.workspaceUserId) return <span className="truncate">{member}</span>;
  return <span className="truncate">{p.name || p.email || "Guest"}</span>;
}

/** An appointment in the right-hand panel: what, when, who and the answers, with Edit and cancelling. */
export function MeetingDetailPanel({ appointmentId, onClose }: { appointmentId: string; onClose: () => void }) {
  const queryClient = useQueryClient();
  const zone = useWorkspaceTimezone();
  const detail = useQuery(queries.appointments.detail(appointmentId));
  const appointment = (detail.data ?? null) as Appointment | null;
  const types = useQuery(queries.appointmentTypes.get());
  const type = ((types.data ?? []) as AppointmentType[]).find((t) => t.id === appointment?.appointmentTypeId);
  const questions = useQuery({
    ...queries.appointmentTypeQuestions.get(appointment?.appointmentTypeId ?? ""),
    enabled: !!appointment?.appointmentTypeId,
  });
  const [confirmCancel, setConfirmCancel] = useState(false);

  const cancel = async () => {
    try {
      await mutations.appointments.update({ id: appointmentId, status: "cancelled" });
      toast.success("Appointment cancelled.");
      await Promise.all([
        queryClient.invalidateQueries({ queryKey: queryKeys.appointments.root }),
        queryClient.invalidateQueries({ queryKey: queryKeys.busyBlocks.root }),
        queryClient.invalidateQueries({ queryKey: ["contacts", "appointments"] }),
      ]);
    } catch (error) {
      const message = failureMessage(error);
      toast.error(message === "Something went wrong." ? "Failed to cancel appointment." : message);
    }
  };

  let body: ReactNode;
  if (detail.isPending) body = <p className="p-4 text-sm text-muted-foreground">Loading...</p>;
  else if (detail.isError)
    body = (
      <div className="flex flex-col items-start gap-2 p-4 text-sm">
        <span>{detail.error?.message || "Failed to load appointment."}</span>
        <Button variant="outline" size="sm" onClick={() => void detail.refetch()}>
          Try again
        </Button>
      </div>
    );
  else if (!appointment) body = <p className="p-4 text-sm text-muted-foreground">Appointment not found</p>;
  else {
    const when = meetingWhen(appointment, zone);
    const status = appointment.status || "confirmed";
    const color = isPaletteColor(type?.color) ? type.color : "blue";
    const answers = Object.entries(answersOf(appointment.metadata));
    const questionList = questionsOf((questions.data ?? []) as StoredQuestion[]);
    const participants = appointment.participants ?? [];
    body = (
      <div className="flex flex-col gap-5 p-4 text-sm">
        <div className="flex flex-col gap-1">
          <p className={cn("text-lg font-semibold break-words", status === "cancelled" && "line-through opacity-60")}>
            {appointment.title}
          </p>
          <p>{when.day}</p>
          <p className="text-muted-foreground">{when.hours}</p>
          <div className="mt-1 flex flex-wrap items-center gap-2">
            {type && (
              <span className="flex items-center gap-1.5">
                <span aria-hidden className={cn("size-2.5 rounded-full", SWATCH_CLASS[color])} />
                {type.title}
              </span>
            )}
            <span
              className={cn(
                "rounded-full px-2 py-0.5 text-xs font-medium",
                STATUS_CLASS[status] ?? "bg-yellow-100 text-yellow-800 dark:bg-yellow-500/20 dark:text-yellow-300",
              )}
            >
              {status}
            </span>
          </div>
        </div>
        <div className="flex gap-2">
          <Button
            variant="outline"
            size="sm"
            onClick={() => appointmentPanelStore.open({ mode: "edit", appointmentId: appointment.id })}
          >
            <Pencil />
            Edit
          </Button>
          {status !== "cancelled" && (
            <Button variant="outline" size="sm" className="text-destructive" onClick={() => setConfirmCancel(true)}>
              Cancel appointment
            </Button>
          )}
        </div>
        <Section title="Participants">
          {participants.length === 0 ? (
            <p className="text-muted-foreground">No participants</p>
          ) : (
            <ul aria-label="Participants" className="flex flex-col gap-1">
              {participants.map((p, i) => (
                <li key={p.id ?? i} className="flex items-center gap-2">
                  <ParticipantName p={p} />
                  <span className="text-xs text-muted-foreground">
                    {p.role === "organizer" ? "Advisor" : "Attendee"}
                    {p.responseStatus && RESPONSES[p.responseStatus] ? ` · ${RESPONSES[p.responseStatus]}` : ""}
                  </span>
                </li>
              ))}
            </ul>
          )}
        </Section>
        {appointment.location && (
          <Section title="Location">
            <p className="break-words">{appointment.location}</p>
          </Section>
        )}
        {appointment.description && (
          <Section title="Description">
            <p className="break-words whitespace-pre-wrap">{appointment.description}</p>
          </Section>
        )}
        {answers.length > 0 && (
          <Section title="Answers">
            <dl className="grid grid-cols-[minmax(0,10rem)_1fr] gap-x-3 gap-y-1">
              {answers.map(([identifier, value]) => {
                const q = questionList.find((candidate) => candidate.identifier === identifier);
                return (
                  <div key={identifier} className="contents">
                    <dt className="truncate text-muted-foreground">{q?.label ?? identifier}</dt>
                    <dd className="break-words">{answerText(value, q?.options ?? [])}</dd>
                  </div>
                );
              })}
            </dl>
          </Section>
        )}
      </div>
    );
  }

  return (
    <div className="flex h-full min-h-0 flex-col">
      <div className="flex h-12 shrink-0 items-center gap-1 border-b border-border px-4">
        <h2 className="text-sm font-semibold">Appointment</h2>
        <Button variant="ghost" size="icon" aria-label="Close" title="Close" className="ml-auto" onClick={onClose}>
          <X />
        </Button>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto">{body}</div>
      <ConfirmDialog
        open={confirmCancel}
        onOpenChange={setConfirmCancel}
        title="Cancel appointment?"
        description="This will mark the appointment as cancelled. Participants will be notified of this change."
        cancelLabel="Keep Appointment"
        confirmLabel="Cancel Appointment"
        busyLabel="Cancelling..."
        onConfirm={cancel}
      />
    </div>
  );
}

function Section(props: { title: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-1.5">
      <h3 className="text-xs font-medium text-muted-foreground uppercase">{props.title}</h3>
      {props.children}
    </section>
  );
}
