/** Orders live between 0 and this; a renumbered list spreads evenly below it. */
export const ORDER_CEILING = 1_000_000;
/** Below this gap two neighbours are too close to place a stage between them. */
export const MIN_ORDER_GAP = 0.001;

export interface OrderedStage {
  id: string;
  /** Stored as a decimal; the service may send it as a number or as text. */
  order?: number | string | null;
  isClosed: boolean;
}

export interface StageOrderUpdate {
  id: string;
  order: number;
  /** Only for a stage that changed group: it takes the group's value and is never won. */
  isClosed?: boolean;
  isWon?: boolean;
}

export type StageGroupId = "in_progress" | "done";
export type StageGroups<T> = Record<StageGroupId, T[]>;

export const GROUP_IDS: readonly StageGroupId[] = ["in_progress", "done"];
export const isGroupId = (id: unknown): id is StageGroupId => id === "in_progress" || id === "done";
export const groupClosed = (group: StageGroupId) => group === "done";

export function orderOf(stage: { order?: number | string | null }): number {
  const order = Number(stage.order ?? 0);
  return Number.isFinite(order) ? order : 0;
}

const byOrder = <T extends { order?: number | string | null }>(a: T, b: T) => orderOf(a) - orderOf(b);

/** A pipeline's stages in their two groups, each in ascending order. */
export function stageGroupsOf<T extends OrderedStage & { opportunityPipelineId?: string | null }>(
  stages: readonly T[],
  pipelineId: string | null,
): StageGroups<T> {
  const mine = stages.filter((stage) => (stage.opportunityPipelineId ?? null) === pipelineId).sort(byOrder);
  return { in_progress: mine.filter((stage) => !stage.isClosed), done: mine.filter((stage) => stage.isClosed) };
}

function placed(stage: OrderedStage, order: number, targetClosed: boolean): StageOrderUpdate {
  return stage.isClosed === targetClosed
    ? { id: stage.id, order }
    : { id: stage.id, order, isClosed: targetClosed, isWon: false };
}

function renumbered(list: readonly OrderedStage[], targetClosed: boolean): StageOrderUpdate[] {
  const step = Math.floor(ORDER_CEILING / (list.length + 1));
  return list.map((stage, k) => placed(stage, step * (k + 1), targetClosed));
}

/**
 * The writes that make one group's stored orders follow its displayed order. Each stage keeps
 * its order when it already sits between its neighbours, so a drag usually writes one stage;
 * a moved stage lands at a random point of the gap, which keeps two people dropping into the
 * same gap from colliding. When a gap has worn too thin the whole group is spread out again.
 */
export function planGroupOrder(
  list: readonly OrderedStage[],
  targetClosed: boolean,
  random: () => number = Math.random,
): StageOrderUpdate[] {
  const working = list.map(orderOf);
  const updates: StageOrderUpdate[] = [];
  for (let k = 0; k < list.length; k += 1) {
    const stage = list[k]!;
    const lower = k === 0 ? 0 : working[k - 1]!;
    const upper = k === list.length - 1 ? ORDER_CEILING : orderOf(list[k + 1]!);
    if (stage.isClosed === targetClosed && working[k]! > lower && working[k]! < upper) continue;
    if (upper - lower < MIN_ORDER_GAP) return renumbered(list, targetClosed);
    const order = lower + random() * (upper - lower);
    working[k] = order;
    updates.push(placed(stage, order, targetClosed));
  }
  return updates;
}

/** The writes after a drop: "In progress" first, then "Done". */
export function planStageReorder(
  groups: StageGroups<OrderedStage>,
  random: () => number = Math.random,
): StageOrderUpdate[] {
  return [...planGroupOrder(groups.in_progress, false, random), ...planGroupOrder(groups.done, true, random)];
}

/** The stage list as it reads once the writes are stored. */
export function applyStageUpdates<T extends OrderedStage & { isWon?: boolean }>(
  stages: readonly T[],
  updates: readonly StageOrderUpdate[],
): T[] {
  const byId = new Map(updates.map((update) => [update.id, update]));
  return stages.map((stage) => {
    const update = byId.get(stage.id);
    if (!update) return stage;
    const { id: _id, ...fields } = update;
    return { ...stage, ...fields };
  });
}

export function groupOf<T extends { id: string }>(groups: StageGroups<T>, id: unknown): StageGroupId | null {
  if (isGroupId(id)) return id;
  for (const group of GROUP_IDS) if (groups[group].some((stage) => stage.id === id)) return group;
  return null;
}

/**
 * Moves the dragged stage to where it is over: onto a stage of the same group takes that
 * stage's place; into the other group it goes before the stage it is over (after it when
 * `after`), or at the end when it is over the group itself.
 */
export function moveStage<T extends { id: string }>(
  groups: StageGroups<T>,
  activeId: string,
  overId: string,
  after = false,
): StageGroups<T> {
  const from = groupOf(groups, activeId);
  const to = groupOf(groups, overId);
  if (!from || !to || activeId === overId) return groups;
  const source = groups[from];
  const fromIndex = source.findIndex((stage) => stage.id === activeId);
  const moving = source[fromIndex]!;
  if (from === to) {
    if (isGroupId(overId)) return groups;
    const toIndex = source.findIndex((stage) => stage.id === overId);
    const next = source.filter((stage) => stage.id !== activeId);
    next.splice(toIndex, 0, moving);
    return { ...groups, [from]: next };
  }
  const target = groups[to];
  const overIndex = target.findIndex((stage) => stage.id === overId);
  const at = overIndex < 0 ? target.length : overIndex + (after ? 1 : 0);
  return {
    ...groups,
    [from]: source.filter((stage) => stage.id !== activeId),
    [to]: [...target.slice(0, at), moving, ...target.slice(at)],
  } as StageGroups<T>;
}
