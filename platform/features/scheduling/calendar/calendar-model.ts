import { TZDate } from "@date-fns/tz";
import { format } from "date-fns";
import { isPaletteColor, type PaletteColor } from "@/components/color-picker/palette";
import type { Appointment } from "@/features/scheduling/appointment-panel/panel-model";
import type { Timed } from "./layout";

export interface CalendarItem extends Timed {
  appointment: Appointment;
  color: PaletteColor;
  cancelled: boolean;
}

export interface CalendarFilters {
  appointmentTypeIds?: string[];
  advisorIds?: string[];
  contactIds?: string[];
}

/** An empty filter keeps everything; each given filter must be met. */
export function matchesFilters(appointment: Appointment, filters: CalendarFilters): boolean {
  const participants = appointment.participants ?? [];
  const { appointmentTypeIds, advisorIds, contactIds } = filters;
  if (appointmentTypeIds?.length && !appointmentTypeIds.includes(appointment.appointmentTypeId ?? "")) return false;
  if (advisorIds?.length && !participants.some((p) => p.workspaceUserId && advisorIds.includes(p.workspaceUserId)))
    return false;
  if (contactIds?.length && !participants.some((p) => p.contactId && contactIds.includes(p.contactId))) return false;
  return true;
}

export function toCalendarItems(
  appointments: Appointment[],
  typeColors: Map<string, unknown>,
  filters: CalendarFilters,
): CalendarItem[] {
  return appointments
    .filter((a) => matchesFilters(a, filters))
    .map((appointment) => {
      const color = typeColors.get(appointment.appointmentTypeId ?? "");
      return {
        id: appointment.id,
        title: appointment.title,
        start: Date.parse(appointment.startTime),
        end: Date.parse(appointment.endTime),
        allDay: !!appointment.allDay,
        appointment,
        color: isPaletteColor(color) ? color : "blue",
        cancelled: appointment.status === "cancelled",
      };
    });
}

export const formatIn = (instant: number, zone: string, pattern: string) => format(new TZDate(instant, zone), pattern);

/** "9:00 AM – 10:30 AM" */
export const timeSpan = (start: number, end: number, zone: string) =>
  `${formatIn(start, zone, "h:mm a")} – ${formatIn(end, zone, "h:mm a")}`;

export const rescheduleText = (title: string, start: number, zone: string) =>
  `Move "${title}" to ${formatIn(start, zone, "EEEE, MMM d 'at' h:mm a")}?`;

/** Puts a rescheduled appointment's new times into a cached list, leaving every other entry as it was. */
export function withTimes(list: unknown, id: string, start: number, end: number): unknown {
  if (!Array.isArray(list)) return list;
  return list.map((a: Appointment) =>
    a.id === id ? { ...a, startTime: new Date(start).toISOString(), endTime: new Date(end).toISOString() } : a,
  );
}
