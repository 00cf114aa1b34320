import { ServiceError } from "@/app/api";
import type { StageGroupId } from "./stage-order";

export interface OpportunityStage {
  id: string;
  key: string;
  name: string;
  iconColor?: string | null;
  iconName?: string | null;
  order?: number | string | null;
  isClosed: boolean;
  isWon?: boolean;
  status?: string | null;
  createdBySystem?: boolean;
  opportunityPipelineId?: string | null;
}

export interface OpportunityPipeline {
  id: string;
  name: string;
}

/** The screen reads every stage of every pipeline, archived ones too, and picks the pipeline's own. */
export const ALL_STAGES = { includeArchived: true } as const;

export const GROUP_TITLES: Record<StageGroupId, string> = { in_progress: "In progress", done: "Done" };

export const isArchivedStage = (stage: Pick<OpportunityStage, "status">) => stage.status === "archived";

export const MESSAGES = {
  pipelineNameRequired: "Pipeline name is required.",
  pipelineCreated: "Pipeline created.",
  pipelineCreateFailed: "Failed to create pipeline.",
  pipelineRenamed: "Pipeline renamed.",
  pipelineRenameFailed: "Failed to rename pipeline.",
  pipelineDeleted: "Pipeline deleted.",
  pipelineDeleteFailed: "Failed to delete pipeline.",
  stageCreated: "Stage created.",
  stageCreateFailed: "Failed to create stage.",
  stageUpdated: "Stage updated.",
  stageUpdateFailed: "Failed to update stage.",
  stageArchived: "Stage archived.",
  stageUnarchived: "Stage unarchived.",
  stageArchiveFailed: "Failed to archive stage.",
  stageUnarchiveFailed: "Failed to unarchive stage.",
  editArchived: "Unarchive this stage before editing.",
  reorderFailed: "Failed to reorder stages.",
} as const;

/**
 * The service's own words for a refusal (such as a pipeline whose stages still hold
 * opportunities), else the screen's fixed text.
 */
export function refusalMessage(error: unknown, fallback: string): string {
  if (error instanceof ServiceError && error.value && typeof error.value === "object") {
    const message = (error.value as { message?: unknown }).message;
    if (typeof message === "string" && message.trim() !== "") return message;
  }
  return fallback;
}
