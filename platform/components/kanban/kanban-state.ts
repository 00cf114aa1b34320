// The rules of a board's drag: where a card is while it moves, and what its drop means.
// Kept apart from the component so they can be read, and tested, without a pointer.

export interface KanbanColumnItems<T> {
  id: string;
  items: T[];
}

export type ItemId<T> = (item: T) => string;

/** The column that holds a card, or null. */
export function columnOfItem<T>(columns: readonly KanbanColumnItems<T>[], itemId: string, getId: ItemId<T>) {
  return columns.find((column) => column.items.some((item) => getId(item) === itemId))?.id ?? null;
}

/** The column a drag is over: the column itself, or the column of the card it is over. */
export function columnOfTarget<T>(
  columns: readonly KanbanColumnItems<T>[],
  overId: string | null | undefined,
  getId: ItemId<T>,
): string | null {
  if (overId == null) return null;
  if (columns.some((column) => column.id === overId)) return overId;
  return columnOfItem(columns, overId, getId);
}

/**
 * The card moved to another column at once while it is dragged over it: before the card it is
 * over, or at the end when it is over the column itself. Moving within its own column reorders.
 */
export function moveItem<T, C extends KanbanColumnItems<T>>(
  columns: readonly C[],
  itemId: string,
  overId: string,
  getId: ItemId<T>,
): C[] {
  const from = columnOfItem(columns, itemId, getId);
  const to = columnOfTarget(columns, overId, getId);
  if (!from || !to || overId === itemId) return [...columns];
  const item = columns.find((c) => c.id === from)!.items.find((i) => getId(i) === itemId)!;
  return columns.map((column) => {
    if (column.id !== from && column.id !== to) return column;
    const rest = column.items.filter((i) => getId(i) !== itemId);
    if (column.id !== to) return { ...column, items: rest };
    const overIndex = column.items.findIndex((i) => getId(i) === overId);
    if (overIndex < 0) return { ...column, items: [...rest, item] };
    // Within one column the card takes the place of the one it is over, whichever way it moved.
    const at = from === to ? overIndex : rest.findIndex((i) => getId(i) === overId);
    return { ...column, items: [...rest.slice(0, at), item, ...rest.slice(at)] };
  });
}

export type DropOutcome =
  { kind: "restore" } | { kind: "stay" } | { kind: "move"; fromColumnId: string; toColumnId: string };

/**
 * What a drop means. Outside every column the board goes back to how it was when the drag began;
 * in the column the card started from only the local order changes; elsewhere the card changes column.
 */
export function dropOutcome(startColumnId: string | null, dropColumnId: string | null): DropOutcome {
  if (!startColumnId || !dropColumnId) return { kind: "restore" };
  if (startColumnId === dropColumnId) return { kind: "stay" };
  return { kind: "move", fromColumnId: startColumnId, toColumnId: dropColumnId };
}
