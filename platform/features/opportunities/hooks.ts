import { useQuery } from "@tanstack/react-query";
import { queries } from "@/app/queries";
import { sortStages } from "./board";
import type { Pipeline } from "./opportunities-list";
import type { OpportunityRecord, Stage } from "./types";

/** One opportunity with its field values; null when the service has no such opportunity. */
export function useOpportunity(opportunityId: string) {
  return useQuery({
    ...queries.opportunities.detail(opportunityId),
    select: (data) => data as OpportunityRecord | null,
  });
}

export function usePipelines() {
  return useQuery({ ...queries.opportunities.pipelines(), select: (data) => data as Pipeline[] });
}

/** Stages of one pipeline (`pipelineId` "_null" for Default), or of all without one, in stage order. */
export function useStages(params?: { pipelineId?: string }) {
  return useQuery({
    ...queries.opportunities.stages(params),
    select: (data) => sortStages(data as Stage[]),
  });
}
