import { describe, expect, it } from "vitest";
import { actionText, groupActions, type CommandAction } from "./actions";
import { buildGlobalActions } from "./global-actions";

const globalActions = (isAdmin: boolean, isWorkspaceAdmin: boolean) =>
  buildGlobalActions({ go: () => {}, setTheme: () => {}, isAdmin, isWorkspaceAdmin });

const names = (actions: CommandAction[], query = "") => groupActions(actions, query).map((g) => g.name);
const titles = (actions: CommandAction[], query = "") =>
  groupActions(actions, query).flatMap((g) => g.actions.map(actionText));

describe("palette ordering and grouping", () => {
  it("lists the built-in groups in score order, unscored groups by name", () => {
    expect(names(globalActions(true, true))).toEqual(["Navigation", "Actions", "Admin", "Appearance", "Quick Access"]);
  });

  it("orders the settings page groups by name since none is scored", () => {
    const settings = globalActions(false, true).find((a) => a.id === "quick-access.settings")!;
    expect(names(settings.children!)).toEqual(["Account", "Administration", "Features"]);
    expect(titles(settings.children!).slice(0, 3)).toEqual([
      "Go to Notifications",
      "Go to Profile",
      "Go to Security & access",
    ]);
  });

  it("breaks equal scores by title", () => {
    const actions = groupActions(globalActions(false, false))
      .find((g) => g.name === "Actions")!
      .actions.map((a) => a.id);
    expect(actions.slice(-2)).toEqual(["actions.appointment", "actions.outbound"]);
  });

  it("hides admin actions and workspace administration pages from ordinary users", () => {
    const actions = globalActions(false, false);
    expect(names(actions)).not.toContain("Admin");
    const settings = actions.find((a) => a.id === "quick-access.settings")!;
    expect(names(settings.children!)).toEqual(["Account", "Features"]);
  });

  it("orders groups by their smallest score, not by first appearance", () => {
    const actions: CommandAction[] = [
      { id: "b1", group: "B", title: "Zed", score: 5 },
      { id: "a1", group: "A", title: "Alpha", score: 9 },
      { id: "b2", group: "B", title: "Yak", score: 20 },
      { id: "n1", title: "No group" },
    ];
    expect(groupActions(actions).map((g) => [g.name, g.actions.map((a) => a.id)])).toEqual([
      ["B", ["b1", "b2"]],
      ["A", ["a1"]],
      ["Actions", ["n1"]],
    ]);
  });

  it.each([
    ["calendar", ["Go to Schedules", "Go to Appointment types"].slice(0, 1)],
    ["deals", ["Go to Opportunities"]],
    ["dark", ["Set theme to Dark mode"]],
    ["nothing-matches-this", []],
  ])("filters by title and keywords: %s", (query, expected) => {
    expect(titles(globalActions(false, false), query)).toEqual(expected);
  });
});
