import { describe, expect, it, vi } from "vitest";

const toasts: string[] = [];
vi.mock("sonner", () => ({
  toast: { error: (m: string) => toasts.push(`error: ${m}`), success: (m: string) => toasts.push(m) },
}));
const { moveToStage } = await import("./OpportunityBoard");

describe("a card dropped in another stage", () => {
  it.each([
    ["the service takes it", async () => ({ id: "op_1" }), []],
    ["the service answers nothing", async () => null, ["error: Failed to update opportunity stage."]],
    [
      "the service refuses it",
      async () => {
        throw new Error("Stage not found");
      },
      ["error: Failed to update opportunity stage."],
    ],
  ])("%s: the board is read again either way", async (_case, update, expected) => {
    toasts.length = 0;
    const sent: unknown[] = [];
    const invalidate = vi.fn();
    await moveToStage("op_1", "st_won", invalidate, async (input) => {
      sent.push(input);
      return update();
    });
    expect(sent).toEqual([{ id: "op_1", opportunityStageId: "st_won" }]);
    expect(toasts).toEqual(expected);
    expect(invalidate).toHaveBeenCalledTimes(1);
  });
});
