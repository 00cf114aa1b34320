import { useCallback } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { applyStageUpdates, type StageOrderUpdate } from "./stage-order";
import { ALL_STAGES, MESSAGES, type OpportunityStage } from "./stages";

/**
 * Stores a drop: the cached stages take their new orders at once, one PATCH per stage goes out
 * in parallel, and a failure of any puts the list back as it was before the drop.
 */
export function useStageReorder() {
  const queryClient = useQueryClient();
  return useCallback(
    async (updates: readonly StageOrderUpdate[]) => {
      if (updates.length === 0) return;
      const { queryKey } = queries.opportunities.stages(ALL_STAGES);
      // A read already on its way would land over the new orders.
      void queryClient.cancelQueries({ queryKey });
      const before = queryClient.getQueryData(queryKey);
      queryClient.setQueryData(queryKey, (stages: OpportunityStage[] | undefined) =>
        stages ? applyStageUpdates(stages, updates) : stages,
      );
      const results = await Promise.allSettled(
        updates.map((update) => mutations.opportunities.stages.update({ ...update })),
      );
      if (results.some((result) => result.status === "rejected")) {
        queryClient.setQueryData(queryKey, before);
        toast.error(MESSAGES.reorderFailed);
        return;
      }
      await queryClient.invalidateQueries({ queryKey: queryKeys.opportunities.root });
    },
    [queryClient],
  );
}
