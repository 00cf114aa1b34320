import { describe, expect, it } from "vitest";
import { decideActiveWorkspace } from "./workspace";

const ws = (...ids: string[]) => ids.map((id) => ({ id, name: id }));

describe("active workspace on entry", () => {
  it.each([
    ["active one is a member workspace", "w2", ws("w1", "w2"), { kind: "ok", workspaceId: "w2" }],
    ["active one was deleted", "gone", ws("w1", "w2"), { kind: "activate", workspaceId: "w1" }],
    ["none active yet", null, ws("w1"), { kind: "activate", workspaceId: "w1" }],
    ["no workspace at all", null, [], { kind: "none" }],
    ["stale active id and no workspace", "gone", [], { kind: "none" }],
  ])("%s", (_name, active, list, expected) => {
    expect(decideActiveWorkspace(active, list)).toEqual(expected);
  });
});
