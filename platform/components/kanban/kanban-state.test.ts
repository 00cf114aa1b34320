import { describe, expect, it } from "vitest";
import { columnOfTarget, dropOutcome, moveItem, type KanbanColumnItems } from "./kanban-state";

type Card = { id: string };
const id = (card: Card) => card.id;
const board = (spec: Record<string, string[]>): KanbanColumnItems<Card>[] =>
  Object.entries(spec).map(([column, cards]) => ({ id: column, items: cards.map((c) => ({ id: c })) }));
const shape = (columns: KanbanColumnItems<Card>[]) =>
  Object.fromEntries(columns.map((column) => [column.id, column.items.map(id)]));

describe("moving a card while it is dragged", () => {
  const start = board({ lead: ["a", "b"], won: ["c", "d"], lost: [] });

  it.each([
    ["over another column's card: before that card", "a", "d", { lead: ["b"], won: ["c", "a", "d"], lost: [] }],
    ["over an empty column: into it", "b", "lost", { lead: ["a"], won: ["c", "d"], lost: ["b"] }],
    ["over a column with cards: at its end", "a", "won", { lead: ["b"], won: ["c", "d", "a"], lost: [] }],
    ["over a card of its own column: reordered", "a", "b", { lead: ["b", "a"], won: ["c", "d"], lost: [] }],
    ["over itself: unchanged", "a", "a", { lead: ["a", "b"], won: ["c", "d"], lost: [] }],
    ["over nothing known: unchanged", "a", "nowhere", { lead: ["a", "b"], won: ["c", "d"], lost: [] }],
  ])("%s", (_case, card, over, expected) => {
    expect(shape(moveItem(start, card, over, id))).toEqual(expected);
    // The board the drag started from stays as it was, so a cancel can put it back.
    expect(shape(start)).toEqual({ lead: ["a", "b"], won: ["c", "d"], lost: [] });
  });

  it("finds the column of a drop on a column or on a card", () => {
    expect(columnOfTarget(start, "won", id)).toBe("won");
    expect(columnOfTarget(start, "c", id)).toBe("won");
    expect(columnOfTarget(start, null, id)).toBeNull();
  });
});

describe("what a drop means", () => {
  it.each([
    ["outside every column", "lead", null, { kind: "restore" }],
    ["in the column it started from", "lead", "lead", { kind: "stay" }],
    ["in another column", "lead", "won", { kind: "move", fromColumnId: "lead", toColumnId: "won" }],
  ] as const)("%s", (_case, from, to, expected) => {
    expect(dropOutcome(from, to)).toEqual(expected);
  });

  it("a card dragged to another column and back to its own is a drop in its own column", () => {
    // The card sits in "won" while hovered there, but the drop is judged against where it began.
    const hovered = moveItem(board({ lead: ["a"], won: ["c"] }), "a", "won", id);
    const backHome = moveItem(hovered, "a", "lead", id);
    expect(dropOutcome("lead", columnOfTarget(backHome, "lead", id))).toEqual({ kind: "stay" });
  });
});
