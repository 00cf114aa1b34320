import { useMemo } from "react";
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { queries } from "@/app/queries";
import { useWorkspaceUsers, workspaceUserLabel } from "@/features/facets/hooks";
import type { Appointment } from "@/features/scheduling/appointment-panel/panel-model";
import { initialsOf, MeetingRow } from "./MeetingRow";

/** The participant a meeting row names: the first one linked to a contact. */
export function contactNameOf(appointment: Appointment): string | null {
  const p = (appointment.participants ?? []).find((x) => x.contactId);
  return p ? p.contactName || p.name || p.email || null : null;
}

/**
 * A contact's appointments as meeting rows. With `linked`, each row opens the appointment in the
 * right-hand panel of the screen it is on.
 */
export function ContactMeetings(props: { contactId: string; linked?: boolean }) {
  const meetings = useQuery(queries.contacts.appointments(props.contactId));
  const types = useQuery(queries.appointmentTypes.get());
  const users = useWorkspaceUsers();
  const colorOf = useMemo(
    () => new Map(((types.data ?? []) as { id: string; color?: string }[]).map((t) => [t.id, t.color])),
    [types.data],
  );
  const userById = useMemo(() => new Map((users.data ?? []).map((u) => [u.id, u])), [users.data]);
  const list = useMemo(
    () =>
      [...((meetings.data ?? []) as Appointment[])].sort((a, b) => Date.parse(a.startTime) - Date.parse(b.startTime)),
    [meetings.data],
  );

  return (
    <section aria-label="Meetings" className="flex flex-col gap-2">
      <h2 className="text-sm font-semibold">Meetings</h2>
      {list.length === 0 ? (
        <p className="text-sm text-muted-foreground">{meetings.isPending ? "Loading..." : "No meetings"}</p>
      ) : (
        <ul className="flex flex-col">
          {list.map((appointment) => {
            const organizer = (appointment.participants ?? []).find((p) => p.role === "organizer" && p.workspaceUserId);
            const user = organizer ? userById.get(organizer.workspaceUserId!) : undefined;
            const name = user ? workspaceUserLabel(user) : null;
            return (
              <li key={appointment.id}>
                <MeetingRow
                  title={appointment.title}
                  startTime={appointment.startTime}
                  color={colorOf.get(appointment.appointmentTypeId ?? "")}
                  status={appointment.status}
                  contactName={contactNameOf(appointment)}
                  advisor={name ? { initials: initialsOf(name), name } : null}
                  showDate
                  wrap={
                    props.linked
                      ? (row) => (
                          <Link
                            to="."
                            search={(prev: Record<string, unknown>) => ({
                              ...prev,
                              detailObject: "appointment",
                              detailId: appointment.id,
                            })}
                            className="block rounded-md focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
                          >
                            {row}
                          </Link>
                        )
                      : undefined
                  }
                />
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
