import { useCallback } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import type { Task, TaskChanges } from "./types";

/** One task; null when the service has no such task. */
export function useTask(taskId: string) {
  return useQuery({ ...queries.tasks.detail(taskId), select: (data) => (data ?? null) as Task | null });
}

/**
 * Sends a task's changes and refreshes every task list once the service took them; a refusal shows `failureText`
 * and changes nothing on screen. Resolves true when saved.
 */
export function useUpdateTask(failureText: string) {
  const queryClient = useQueryClient();
  return useCallback(
    async (id: string, changes: TaskChanges): Promise<boolean> => {
      try {
        await mutations.tasks.update({ id, ...changes });
        void queryClient.invalidateQueries({ queryKey: queryKeys.tasks.root });
        return true;
      } catch {
        toast.error(failureText);
        return false;
      }
    },
    [queryClient, failureText],
  );
}

/** Opens a task in the right-hand detail panel over the current screen, keeping the rest of its address. */
export function useOpenTaskPanel() {
  const navigate = useNavigate();
  return useCallback(
    (taskId: string) =>
      void navigate({
        to: ".",
        search: (prev: Record<string, unknown>) => ({ ...prev, detailId: taskId, detailObject: "task" }),
      } as never),
    [navigate],
  );
}
