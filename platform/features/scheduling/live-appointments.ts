// Keeps an open calendar and meeting lists current: an appointment booked on the public page, by
// an agent or by another member reaches the mirror at once, while the screens read the service
// through the query cache, whose answers would otherwise wait until they go stale.
import { useEffect } from "react";
import { useQueryClient, type Query, type QueryClient } from "@tanstack/react-query";
import { onMirrorChanges, type MirrorChange } from "@/db/changes";

/** Changes within this time are read back in one go. */
export const LIVE_REFRESH_MS = 250;

const APPOINTMENT_TABLES = new Set(["appointment", "appointmentParticipant"]);

/** Whether a cached query shows appointments: the calendar's ranges, one appointment, a contact's meetings. */
export const showsAppointments = ({ queryKey }: Pick<Query, "queryKey">) =>
  queryKey[0] === "appointments" || (queryKey[0] === "contacts" && queryKey[1] === "appointments");

export const touchesAppointments = (changes: readonly MirrorChange[]) =>
  changes.some((change) => APPOINTMENT_TABLES.has(change.table));

/** Listens to the mirror while called; a burst of appointment changes refetches what shows them once. */
export function watchAppointments(queryClient: QueryClient, delay = LIVE_REFRESH_MS): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const off = onMirrorChanges((changes) => {
    if (!touchesAppointments(changes)) return;
    timer ??= setTimeout(() => {
      timer = undefined;
      void queryClient.invalidateQueries({ predicate: showsAppointments });
    }, delay);
  });
  return () => {
    off();
    if (timer !== undefined) clearTimeout(timer);
  };
}

export function useLiveAppointments() {
  const queryClient = useQueryClient();
  useEffect(() => watchAppointments(queryClient), [queryClient]);
}
