import { useQuery } from "@tanstack/react-query";
import { queries } from "@/app/queries";
import { isFinalStatus, type ImportDetail } from "./import-wizard";

export const PROGRESS_POLL_MS = 2000;

/**
 * The import's detail, asked for again every 2 s until the import has finished. The query
 * belongs to the screen: when the screen goes, so does its observer and the polling with it.
 */
export function useImportProgress(importId: string) {
  return useQuery({
    ...queries.imports.detail(importId),
    select: (data) => data as ImportDetail | null,
    refetchInterval: (query) =>
      isFinalStatus((query.state.data as ImportDetail | null | undefined)?.import?.status) ? false : PROGRESS_POLL_MS,
    // A long import goes on while the window is hidden; its progress should too.
    refetchIntervalInBackground: true,
  });
}
