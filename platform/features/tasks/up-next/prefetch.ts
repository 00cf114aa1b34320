import type { QueryClient } from "@tanstack/react-query";
import { queries } from "@/app/queries";
import { preferenceValues, readPreference } from "@/features/settings/preferences";
import { DEFAULT_TIMEZONE } from "@/features/settings/preference-options";
import { todayInZone } from "@/features/tasks/due-date";
import { horizonOf, horizonPreferenceKey, meetingRequest, taskRequest, upNextTab } from "./up-next";

/**
 * Starts loading what Up Next shows alongside the screen's code: the preferences that pick the horizons, the
 * tab's tasks and meetings over them, the suggestions, the appointment types and the members. Nothing waits
 * for it; a list whose request was not guessed right simply loads when the screen asks.
 */
export function prefetchUpNext(qc: QueryClient, tabParam: string) {
  const tab = upNextTab(tabParam);
  void qc.prefetchQuery(queries.taskSuggestions.pending());
  void qc.prefetchQuery(queries.appointmentTypes.get());
  void qc.prefetchQuery(queries.workspaceUsers.get());
  void Promise.all([
    qc.ensureQueryData(queries.preferences.get()).catch(() => null),
    qc.ensureQueryData(queries.preferences.getWorkspaceDefaults()).catch(() => null),
  ]).then(([effective, defaults]) => {
    const stored = preferenceValues("effective", effective);
    const zone = readPreference(preferenceValues("workspaceDefaults", defaults), "timezone", DEFAULT_TIMEZONE);
    const today = todayInZone(zone);
    const tasks = taskRequest(horizonOf(stored[horizonPreferenceKey(tab, "tasks")]), today);
    if (tab === "me") void qc.prefetchQuery(queries.tasks.myTasks({ ...tasks }));
    else void qc.prefetchQuery(queries.tasks.get({ ...tasks }));
    const meetings = meetingRequest(horizonOf(stored[horizonPreferenceKey(tab, "meetings")]), today, zone);
    void qc.prefetchQuery(queries.appointments.get({ ...meetings }));
  });
}
