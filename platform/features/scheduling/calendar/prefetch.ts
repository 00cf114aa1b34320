import type { QueryClient } from "@tanstack/react-query";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { DEFAULT_TIMEZONE } from "@/features/settings/preference-options";
import { preferenceValues, readPreference } from "@/features/settings/preferences";
import { dayOf, visibleRange, type CalendarView } from "./layout";

export function rangeQuery(range: { start: number; end: number }) {
  return { rangeStart: new Date(range.start).toISOString(), rangeEnd: new Date(range.end).toISOString() };
}

/**
 * Starts loading what the schedules screen draws first. The visible range needs the workspace's zone:
 * when its defaults are not cached yet, the screen asks for the range itself once they come.
 */
export function prefetchSchedules(queryClient: QueryClient, search: { view?: CalendarView; date?: string }) {
  void queryClient.prefetchQuery(queries.appointmentTypes.get());
  void queryClient.prefetchQuery(queries.preferences.getWorkspaceDefaults());
  void queryClient.prefetchQuery(queries.workspaceUsers.get());
  const defaults = queryClient.getQueryData(queryKeys.preferences.defaults);
  if (defaults === undefined) return;
  const zone = readPreference(preferenceValues("workspaceDefaults", defaults), "timezone", DEFAULT_TIMEZONE);
  const range = visibleRange(search.view ?? "week", search.date ?? dayOf(Date.now(), zone), zone);
  void queryClient.prefetchQuery(queries.appointments.get(rangeQuery(range)));
}
