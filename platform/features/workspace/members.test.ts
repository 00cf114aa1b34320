import { describe, expect, it } from "vitest";
import {
  filterMemberRows,
  filterWorkspaces,
  initials,
  roleLabel,
  rowMenuState,
  toMemberRows,
  workspaceNameError,
  type Member,
} from "./members";

const member = (id: string, role: string, user: Member["user"]): Member => ({
  id,
  role,
  createdAt: "2026-01-02T00:00:00Z",
  user,
});

const members: Member[] = [
  member("m1", "owner", { id: "u1", email: "zoe@example.com", name: "zoë Zimmer" }),
  member("m2", "member", { id: "u2", email: "amy@example.com", name: "" }),
  member("m3", "admin", { id: "u3", email: "bob@example.com", name: "Bob Brown" }),
  member("m4", "member", { id: "u4", email: "carl@sample.org", name: "Émile Ng" }),
];

describe("member rows", () => {
  const rows = toMemberRows(members, { organizationId: "org1", currentUserId: "u3" });

  it("sorts by name, or e-mail without one, ignoring case and accents' place", () => {
    expect(rows.map((row) => row.memberId)).toEqual(["m2", "m3", "m4", "m1"]);
  });

  it("marks only the signed-in user's row and carries the workspace id", () => {
    expect(rows.filter((row) => row.isCurrentUser).map((row) => row.id)).toEqual(["m3"]);
    expect(new Set(rows.map((row) => row.organizationId))).toEqual(new Set(["org1"]));
  });

  it.each([
    ["", ["m2", "m3", "m4", "m1"]],
    ["  BOB ", ["m3"]],
    ["example.com", ["m2", "m3", "m1"]],
    ["sample", ["m4"]],
    ["nobody", []],
  ])("search %j keeps %o", (search, ids) => {
    expect(filterMemberRows(rows, search).map((row) => row.id)).toEqual(ids);
  });

  it("treats a missing list as empty", () => {
    expect(toMemberRows(undefined, { organizationId: "o", currentUserId: "u" })).toEqual([]);
  });
});

describe("row menu", () => {
  it.each([
    // viewer role, row role, own row → admin disabled, member disabled, remove disabled
    ["owner", "member", false, [false, true, false]],
    ["owner", "admin", false, [true, false, false]],
    ["owner", "owner", false, [false, false, false]],
    ["admin", "owner", false, [false, false, false]],
    ["admin", "admin", true, [true, true, true]],
    ["owner", "owner", true, [true, true, true]],
    ["member", "member", false, [true, true, true]],
    ["member", "admin", false, [true, true, true]],
    [undefined, "member", false, [true, true, true]],
  ])("viewer %s on a %s row (own: %s)", (viewer, role, isCurrentUser, expected) => {
    const state = rowMenuState({ role, isCurrentUser }, viewer);
    expect([state.makeAdminDisabled, state.makeMemberDisabled, state.removeDisabled]).toEqual(expected);
  });
});

describe("labels", () => {
  it.each([
    ["Bob Brown", "bob@example.com", "BB"],
    ["ada lovelace byron", null, "AL"],
    ["  Cher ", null, "C"],
    ["", "member@example.com", "M"],
    [null, null, ""],
  ])("initials of %j / %j are %j", (name, email, expected) => {
    expect(initials(name, email)).toBe(expected);
  });

  it.each([
    ["admin", "Admin"],
    ["owner", "Owner"],
    ["member", "Member"],
  ])("role %s shows as %s", (role, label) => {
    expect(roleLabel(role)).toBe(label);
  });
});

describe("workspace names", () => {
  it.each([
    ["ab", "Name must be at least 3 characters"],
    ["  ab  ", "Name must be at least 3 characters"],
    ["", "Name must be at least 3 characters"],
    ["abc", null],
    ["Acme Dental", null],
  ])("%j → %j", (name, error) => {
    expect(workspaceNameError(name)).toBe(error);
  });

  it("finds workspaces by name ignoring case", () => {
    const list = [{ name: "Demo Workspace" }, { name: "Second Shop" }];
    expect(filterWorkspaces(list, "SHOP")).toEqual([{ name: "Second Shop" }]);
    expect(filterWorkspaces(list, "")).toEqual(list);
  });
});
