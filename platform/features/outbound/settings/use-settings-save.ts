import { useCallback, useMemo } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import type { Agent } from "@/features/inboxes/inboxes";
import type { Outbound } from "@/features/outbound/types";

export type OutboundChange = Partial<
  Pick<
    Outbound,
    | "name"
    | "contactFilters"
    | "autoAddContacts"
    | "cadence"
    | "allowUnsubscribe"
    | "scheduledAt"
    | "businessHours"
    | "assignmentStrategy"
  >
>;
export type AgentChange = Partial<Pick<Agent, "prompt" | "enabledJobs" | "allowedAppointmentTypeIds">>;

/**
 * Saves one change of a record at once: the cached record shows it straight away, and the record
 * is read again afterwards, so a refused change gives way to what the service holds.
 */
function useImmediateSave<C extends object>(
  key: readonly unknown[],
  send: (change: C) => Promise<unknown>,
  failure: string,
  /** Queries that show the record elsewhere (lists): read again when next shown. */
  elsewhere?: readonly unknown[],
) {
  const queryClient = useQueryClient();
  return useCallback(
    async (change: C, failureText: string = failure) => {
      await queryClient.cancelQueries({ queryKey: key, exact: true });
      queryClient.setQueryData(key, (old: object | null | undefined) => (old ? { ...old, ...change } : old));
      try {
        await send(change);
      } catch {
        toast.error(failureText);
      } finally {
        if (elsewhere) void queryClient.invalidateQueries({ queryKey: elsewhere, refetchType: "none" });
        void queryClient.invalidateQueries({ queryKey: key, exact: true });
      }
    },
    [queryClient, key, send, failure, elsewhere],
  );
}

export function useOutboundSave(outboundId: string) {
  const send = useCallback(
    (change: OutboundChange) => mutations.outbounds.update({ id: outboundId, ...change }),
    [outboundId],
  );
  const key = useMemo(() => queryKeys.outbounds.detail(outboundId), [outboundId]);
  return useImmediateSave(key, send, "Failed to save changes.", queryKeys.outbounds.root);
}

export function useAgentSave(agentId: string) {
  const send = useCallback((change: AgentChange) => mutations.agents.update({ id: agentId, ...change }), [agentId]);
  const key = useMemo(() => queryKeys.agents.detail(agentId), [agentId]);
  return useImmediateSave(key, send, "Failed to save agent changes.");
}
