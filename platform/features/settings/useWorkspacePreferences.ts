import { useCallback, useMemo, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { queries } from "@/app/queries";
import { mutations } from "@/app/mutations";
import { queryKeys } from "@/app/query-keys";
import { toast } from "@/app/notify";
import { DEFAULT_TIMEZONE } from "./preference-options";
import { createFormatters, type FormattingOptions } from "./formatting";
import {
  preferenceValues,
  readPreference,
  withChanges,
  type PreferenceMode,
  type PreferenceValues,
} from "./preferences";

export interface UseWorkspacePreferencesOptions {
  toast?: boolean;
}

/**
 * Reads one preference document and writes changes to it optimistically: the
 * screen shows the new value at once and gets the old one back if the service
 * refuses, so it never shows a value that was not saved.
 */
export function useWorkspacePreferences(
  mode: PreferenceMode = "effective",
  options: UseWorkspacePreferencesOptions = {},
) {
  const notify = options.toast ?? true;
  const queryClient = useQueryClient();
  const queryOptions = mode === "effective" ? queries.preferences.get() : queries.preferences.getWorkspaceDefaults();
  const query = useQuery<unknown>(queryOptions as Parameters<typeof useQuery<unknown>>[0]);
  const queryKey = mode === "effective" ? queryKeys.preferences.effective : queryKeys.preferences.defaults;
  const [pending, setPending] = useState(0);

  const preferences = useMemo(() => preferenceValues(mode, query.data), [mode, query.data]);

  const get = useCallback(
    <T>(key: string, fallback: T): T => readPreference(preferences, key, fallback),
    [preferences],
  );

  const set = useCallback(
    async (changes: PreferenceValues): Promise<boolean> => {
      setPending((count) => count + 1);
      await queryClient.cancelQueries({ queryKey: queryKeys.preferences.root });
      const previous = queryClient.getQueryData(queryKey);
      queryClient.setQueryData(queryKey, withChanges(mode, previous, changes));
      try {
        if (mode === "effective") await mutations.preferences.update({ data: changes });
        else await mutations.preferences.updateDefaults({ data: changes });
        if (notify) toast.success("Preferences updated.");
        return true;
      } catch {
        queryClient.setQueryData(queryKey, previous);
        if (notify) toast.error("Failed to update preferences.");
        return false;
      } finally {
        setPending((count) => count - 1);
        void queryClient.invalidateQueries({ queryKey: queryKeys.preferences.root });
      }
    },
    [mode, notify, queryClient, queryKey],
  );

  return { get, set, preferences, isLoading: query.isLoading, isPending: pending > 0 };
}

export function useWorkspaceTimezone(): string {
  const { get } = useWorkspacePreferences("workspaceDefaults", { toast: false });
  return get("timezone", DEFAULT_TIMEZONE);
}

/** formatDate, formatTime, formatDateTime and formatRelative in the user's own formats. */
export function useFormatters(options?: FormattingOptions) {
  const { preferences } = useWorkspacePreferences("effective", { toast: false });
  const { dateFormat, timeFormat } = preferences;
  const timeZone = options?.timeZone;
  return useMemo(() => createFormatters({ dateFormat, timeFormat }, { timeZone }), [dateFormat, timeFormat, timeZone]);
}
