// Opportunities, their stages and pipelines as the service sends them.
import type { RecordWithFacets } from "@/features/facets/types";

export type OpportunityRecord = RecordWithFacets & {
  opportunityStageId?: string | null;
  contactId?: string | null;
  name?: string | null;
  createdAt?: string | Date | null;
  updatedAt?: string | Date | null;
  createdByWorkspaceUserId?: string | null;
  updatedByWorkspaceUserId?: string | null;
} & Record<string, unknown>;

export interface Stage {
  id: string;
  name: string;
  key?: string;
  iconName?: string | null;
  iconColor?: string | null;
  /** A decimal; the service may send it as text. */
  order?: number | string | null;
  isClosed?: boolean | null;
  isWon?: boolean | null;
  status?: string | null;
  opportunityPipelineId?: string | null;
}

export interface OpportunityPage {
  items?: OpportunityRecord[];
  pageInfo?: { after?: string | null; before?: string | null; hasNextPage?: boolean; hasPreviousPage?: boolean };
}
