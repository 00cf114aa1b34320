import { describe, expect, it } from "vitest";
import {
  applyStageUpdates,
  moveStage,
  planGroupOrder,
  planStageReorder,
  stageGroupsOf,
  type OrderedStage,
} from "./stage-order";

const open = (id: string, order: number | string): OrderedStage => ({ id, order, isClosed: false });
const closed = (id: string, order: number | string): OrderedStage => ({ id, order, isClosed: true });
const half = () => 0.5;

describe("planGroupOrder: the bounds a stage is placed between", () => {
  it.each([
    {
      name: "a stage dragged to the top goes between 0 and the stored order of the stage below",
      list: [open("x", 900), open("y", 200), open("z", 300)],
      updates: [{ id: "x", order: 100 }],
    },
    {
      name: "the last stage goes between the stage above and 1,000,000",
      list: [open("a", 100), closed("x", 50)],
      updates: [
        { id: "a", order: 25 },
        { id: "x", order: 500_012.5, isClosed: false, isWon: false },
      ],
    },
    {
      name: "a stage dragged between two goes into their gap",
      list: [open("a", 100), open("x", 900), open("b", 300)],
      updates: [{ id: "x", order: 200 }],
    },
    {
      // x takes 25 (0..50); y then lies between x's new order and 600, so it stays.
      name: "the lower bound is the working order of the stage above, once it has moved",
      list: [open("x", 500), open("y", 50), open("a", 600)],
      updates: [{ id: "x", order: 25 }],
    },
    {
      // The upper bound is the stored order of the stage below, here the one dragged there.
      name: "a stage dragged below ones of higher order renumbers the group",
      list: [open("y", 200), open("z", 300), open("x", 100)],
      updates: [
        { id: "y", order: 250_000 },
        { id: "z", order: 500_000 },
        { id: "x", order: 750_000 },
      ],
    },
    {
      name: "stages already in order write nothing",
      list: [open("a", 1), open("b", 2.5), open("c", 999_999)],
      updates: [],
    },
    {
      name: "a stage at 0 is not strictly above the lower bound, so it is placed",
      list: [open("a", 0), open("b", 10)],
      updates: [{ id: "a", order: 5 }],
    },
    {
      name: "orders sent as decimal text compare as numbers",
      list: [open("a", "9.5"), open("b", "10.25")],
      updates: [],
    },
  ])("$name", ({ list, updates }) => {
    expect(planGroupOrder(list, false, half)).toEqual(updates);
  });

  it("places a stage uniformly in [lower, upper) from the random source", () => {
    const list = [open("a", 100), open("x", 900), open("b", 300)];
    for (const [r, order] of [
      [0, 100],
      [0.25, 150],
      [0.999, 299.8],
    ] as const) {
      const [update] = planGroupOrder(list, false, () => r);
      expect(update!.order).toBeCloseTo(order, 9);
      expect(update!.order).toBeGreaterThanOrEqual(100);
      expect(update!.order).toBeLessThan(300);
    }
  });
});

describe("planGroupOrder: renumbering when the gap is too thin", () => {
  it.each([
    {
      name: "moving a stage between 100 and 100.0005 spreads the whole group evenly",
      list: [open("a", 100), open("x", 700), open("b", "100.0005"), open("c", 200)],
      step: 200_000,
    },
    {
      name: "the step is floored",
      list: [open("a", 1), open("b", 2), open("x", 9), open("c", 2.0005), open("d", 3), open("e", 4)],
      step: 142_857,
    },
    {
      name: "a negative gap (neighbours out of order) renumbers too",
      list: [open("a", 300), open("x", 900), open("b", 200)],
      step: 250_000,
    },
  ])("$name", ({ list, step }) => {
    const updates = planGroupOrder(list, false, half);
    expect(updates).toEqual(list.map((stage, k) => ({ id: stage.id, order: step * (k + 1) })));
  });

  it("a gap of exactly 0.001 is still used", () => {
    const updates = planGroupOrder([open("a", 100), open("x", 900), open("b", 100.001)], false, half);
    expect(updates).toHaveLength(1);
    expect(updates[0]!.order).toBeCloseTo(100.0005, 9);
  });

  it("a stage that came from the other group is flipped in the renumbering as well", () => {
    const updates = planGroupOrder([closed("a", 1), open("x", 100.0001), closed("b", 1.0005)], true, half);
    expect(updates).toEqual([
      { id: "a", order: 250_000 },
      { id: "x", order: 500_000, isClosed: true, isWon: false },
      { id: "b", order: 750_000 },
    ]);
  });
});

describe("planStageReorder across the two groups", () => {
  it.each([0, 0.5, 0.999999])(
    "into an empty Done group: random order in [0, 1,000,000), closed, not won (r=%s)",
    (r) => {
      const updates = planStageReorder({ in_progress: [open("a", 100)], done: [open("x", 400)] }, () => r);
      expect(updates).toEqual([{ id: "x", order: r * 1_000_000, isClosed: true, isWon: false }]);
      expect(updates[0]!.order).toBeLessThan(1_000_000);
    },
  );

  it("a stage whose order already fits its new place still moves group", () => {
    const updates = planStageReorder({ in_progress: [open("a", 100)], done: [closed("w", 100), open("x", 400)] }, half);
    expect(updates).toEqual([{ id: "x", order: 500_050, isClosed: true, isWon: false }]);
  });

  it("a stage dragged back into progress is reopened, and In progress is planned before Done", () => {
    const updates = planStageReorder(
      { in_progress: [closed("x", 900), open("a", 100)], done: [closed("w", 300), closed("v", 200)] },
      half,
    );
    expect(updates).toEqual([
      { id: "x", order: 50, isClosed: false, isWon: false },
      { id: "w", order: 100 },
    ]);
  });
});

describe("stage groups", () => {
  const stages = [
    { id: "b", order: 20, isClosed: false, opportunityPipelineId: null },
    { id: "won", order: 5, isClosed: true, opportunityPipelineId: null },
    { id: "a", order: "3", isClosed: false },
    { id: "other", order: 1, isClosed: false, opportunityPipelineId: "pl_sales" },
  ];

  it("splits a pipeline's stages into In progress and Done, each by order; Default is the null pipeline", () => {
    const groups = stageGroupsOf(stages, null);
    expect(groups.in_progress.map((s) => s.id)).toEqual(["a", "b"]);
    expect(groups.done.map((s) => s.id)).toEqual(["won"]);
    expect(stageGroupsOf(stages, "pl_sales").in_progress.map((s) => s.id)).toEqual(["other"]);
  });

  it.each([
    { name: "within a group, onto another stage", over: "c", after: false, expected: [["b", "c", "a"], ["x"]] },
    {
      name: "into the other group before the stage it is over",
      over: "x",
      after: false,
      expected: [
        ["b", "c"],
        ["a", "x"],
      ],
    },
    {
      name: "into the other group after the stage it is over",
      over: "x",
      after: true,
      expected: [
        ["b", "c"],
        ["x", "a"],
      ],
    },
    {
      name: "onto the other group itself, at its end",
      over: "done",
      after: false,
      expected: [
        ["b", "c"],
        ["x", "a"],
      ],
    },
    { name: "onto its own group: unchanged", over: "in_progress", after: false, expected: [["a", "b", "c"], ["x"]] },
  ])("moveStage $name", ({ over, after, expected }) => {
    const ids = (list: string[]) => list.map((id) => ({ id }));
    const moved = moveStage({ in_progress: ids(["a", "b", "c"]), done: ids(["x"]) }, "a", over, after);
    expect([moved.in_progress.map((s) => s.id), moved.done.map((s) => s.id)]).toEqual(expected);
  });

  it("applyStageUpdates writes the new orders and flags into the list it was given", () => {
    const list = [
      { id: "a", order: 1, isClosed: true, isWon: true, name: "Won" },
      { id: "b", order: 2, isClosed: false, name: "Lead" },
    ];
    expect(applyStageUpdates(list, [{ id: "a", order: 7, isClosed: false, isWon: false }])).toEqual([
      { id: "a", order: 7, isClosed: false, isWon: false, name: "Won" },
      list[1],
    ]);
  });
});
