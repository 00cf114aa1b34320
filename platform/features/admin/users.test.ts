import { describe, expect, it } from "vitest";
import { lastActiveText, roleBadge, workspaceBadges } from "./users";

const ws = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `ws_${i}`, name: `Workspace ${i}` }));

describe("the users list's cells", () => {
  it.each<[string, Parameters<typeof workspaceBadges>[0], { names: string[]; more: number }]>([
    ["none", [], { names: [], more: 0 }],
    ["absent reads as none", undefined, { names: [], more: 0 }],
    ["one", ws(1), { names: ["Workspace 0"], more: 0 }],
    ["two show both, with nothing more", ws(2), { names: ["Workspace 0", "Workspace 1"], more: 0 }],
    ["three show two and +1", ws(3), { names: ["Workspace 0", "Workspace 1"], more: 1 }],
    ["seven show two and +5", ws(7), { names: ["Workspace 0", "Workspace 1"], more: 5 }],
    ["a workspace without a name shows its id", [{ id: "ws_x", name: "" }], { names: ["ws_x"], more: 0 }],
  ])("workspaces: %s", (_, workspaces, expected) => {
    expect(workspaceBadges(workspaces)).toEqual(expected);
  });

  it.each<[string | null | undefined, string, boolean]>([
    ["admin", "ADMIN", true],
    ["user", "USER", false],
    ["support", "SUPPORT", false],
    [undefined, "USER", false],
    [null, "USER", false],
    ["", "USER", false],
  ])("role %s reads %s", (role, label, destructive) => {
    expect(roleBadge(role)).toEqual({ label, destructive });
  });

  const now = new Date("2026-06-10T12:00:00Z");
  it.each<[string, string | Date | null | undefined, string]>([
    ["never signed in", null, "Never"],
    ["absent", undefined, "Never"],
    ["unreadable", "not a date", "Never"],
    ["three hours ago", "2026-06-10T09:00:00Z", "about 3 hours ago"],
    ["as a date object", new Date("2026-06-08T12:00:00Z"), "2 days ago"],
  ])("last active: %s", (_, value, expected) => {
    expect(lastActiveText(value, now)).toBe(expected);
  });
});
