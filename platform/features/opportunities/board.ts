// The board's columns: one per stage of the chosen pipeline, each holding the loaded
// opportunities of that stage.
import type { OpportunityRecord, Stage } from "./types";

export interface BoardColumn {
  stage: Stage;
  items: OpportunityRecord[];
}

/**
 * Stages as the board and the pickers list them: "In progress" before "Done", each in ascending
 * `order` (a decimal the service may send as text).
 */
export function sortStages<T extends Pick<Stage, "order" | "isClosed">>(stages: readonly T[]): T[] {
  return [...stages].sort(
    (a, b) => Number(!!a.isClosed) - Number(!!b.isClosed) || Number(a.order ?? 0) - Number(b.order ?? 0),
  );
}

/** One column per stage in stage order; opportunities of stages not shown are left out. */
export function buildBoardColumns(
  stages: readonly Stage[],
  opportunities: readonly OpportunityRecord[],
): BoardColumn[] {
  const columns = sortStages(stages).map((stage) => ({ stage, items: [] as OpportunityRecord[] }));
  const byStage = new Map(columns.map((column) => [column.stage.id, column]));
  for (const opportunity of opportunities) {
    byStage.get(opportunity.opportunityStageId ?? "")?.items.push(opportunity);
  }
  return columns;
}

/**
 * A column's count. While the board holds only the first page of more, any column may hold more
 * than it shows: its count then reads as a floor ("100+"), never as an undercount. An empty
 * column shows none.
 */
export function columnCountLabel(count: number, more: boolean): string | null {
  if (count === 0) return null;
  return more ? `${count}+` : String(count);
}
