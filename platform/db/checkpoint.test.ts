import { describe, expect, it } from "vitest";
import { CHECKPOINT_AFTER_ENTRIES, checkpointDue } from "./checkpoint";

describe("a checkpoint of the store", () => {
  it.each([
    ["a real-time batch", [[{}, 3]], [false]],
    [
      "the end of a snapshot that wrote rows",
      [
        [{ snapshotProgress: { tableIndex: 1, rowOffset: 0, cursor: 4 } }, 500],
        [{ snapshotProgress: null }, 0],
      ],
      [false, true],
    ],
    [
      "the end of a snapshot with nothing written since the last checkpoint",
      [[{ snapshotProgress: null }, 0]],
      [false],
    ],
    [
      "a long run of change pages",
      [
        [{}, CHECKPOINT_AFTER_ENTRIES - 1],
        [{}, 1],
        [{}, 1],
      ],
      [false, true, false],
    ],
  ] as const)("is due after %s as counted", (_name, batches, expected) => {
    const state = { applied: 0 };
    expect(batches.map(([request, entries]) => checkpointDue(state, request, entries))).toEqual(expected);
  });
});
