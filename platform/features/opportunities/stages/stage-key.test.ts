import { describe, expect, it } from "vitest";
import { STAGE_KEY_MESSAGES, newStageKey, stageKeyOf } from "./stage-key";

describe("stageKeyOf", () => {
  it.each([
    ["  Closed Won! ", "closed_won"],
    ["Qualified", "qualified"],
    ["Proposal / Quote sent", "proposal_quote_sent"],
    ["2nd call", "2nd_call"],
    ["__Demo__", "demo"],
    // Only one underscore is taken from each end; the runs were already folded into one.
    ["-- Négociation --", "n_gociation"],
    ["a   b", "a_b"],
    ["!!!", ""],
    ["   ", ""],
  ])("%j → %j", (name, key) => {
    expect(stageKeyOf(name)).toBe(key);
  });
});

describe("newStageKey", () => {
  const stages = [{ key: "qualified" }, { key: "lost" }];

  it.each([
    { name: "  Closed Won! ", expected: { key: "closed_won" } },
    { name: "3 Proposal", expected: { key: "3_proposal" } },
    { name: "#&*", expected: { error: STAGE_KEY_MESSAGES.empty } },
    { name: "Qualified!", expected: { error: STAGE_KEY_MESSAGES.taken } },
    // "lost" stands for an archived stage: its key is still taken.
    { name: "LOST", expected: { error: STAGE_KEY_MESSAGES.taken } },
  ])("$name", ({ name, expected }) => {
    expect(newStageKey(name, stages)).toEqual(expected);
  });
});
