import { describe, expect, it } from "vitest";
import type { PhoneNumber } from "@/features/channels/channels";
import type { ContactFilters, OutboundSender, OutboundStatus } from "@/features/outbound/types";
import {
  cadenceOf,
  canGenerate,
  contactCountQuery,
  editAccess,
  filtersChange,
  isOutboundOwner,
  listedSenders,
  logicChange,
  matchCountText,
  memberInitials,
  modeChange,
  senderLabel,
  touchesFromText,
} from "./outbound-settings";

describe("who may change an outbound's settings", () => {
  it.each<[string, OutboundStatus, boolean, string | null]>([
    ["wu_creator", "draft", true, null],
    ["wu_creator", "published", false, "Unpublish to make changes"],
    ["wu_creator", "archived", false, "Unarchive to make changes"],
    ["wu_other", "draft", false, "Only the creator can edit this outbound"],
    ["wu_other", "published", false, "Only the creator can edit this outbound"],
    ["wu_other", "archived", false, "Only the creator can edit this outbound"],
  ])("%s on a %s outbound", (viewer, status, canEdit, notice) => {
    expect(editAccess({ status, createdByWorkspaceUserId: "wu_creator" }, viewer)).toEqual({ canEdit, notice });
  });

  it("an unknown viewer is never the creator, even of an outbound without one", () => {
    expect(editAccess({ status: "draft", createdByWorkspaceUserId: null }, undefined).canEdit).toBe(false);
  });

  it("only an owner membership manages members", () => {
    const members = [
      { id: "om_1", workspaceUserId: "wu_1", role: "owner" as const },
      { id: "om_2", workspaceUserId: "wu_2", role: "member" as const },
    ];
    expect([
      isOutboundOwner(members, "wu_1"),
      isOutboundOwner(members, "wu_2"),
      isOutboundOwner(members, "wu_3"),
    ]).toEqual([true, false, false]);
  });
});

describe("member initials", () => {
  it.each([
    ["Dana Demo", "DD"],
    ["Ana María López", "AL"],
    ["  dana   demo ", "DD"],
    ["milo", "MI"],
    ["x", "X"],
    ["", ""],
    [null, ""],
  ])("%s → %s", (name, initials) => expect(memberInitials(name)).toBe(initials));
});

describe("senders", () => {
  const numbers = [
    { id: "pn_1", phoneNumber: "+14155550100", status: "assigned" },
    { id: "pn_2", phoneNumber: "+14155550101", status: "archiving" },
  ] as PhoneNumber[];
  const sender = (s: Partial<OutboundSender>): OutboundSender => ({ id: "s", type: "email", status: "active", ...s });

  it("lists the active and archiving ones, e-mail addresses before phone numbers", () => {
    const list = [
      sender({ id: "p1", type: "phone" }),
      sender({ id: "e1" }),
      sender({ id: "e2", status: "archived" }),
      sender({ id: "p2", type: "phone", status: "archiving" }),
      sender({ id: "e3", status: "archiving" }),
    ];
    expect(listedSenders(list).map((s) => s.id)).toEqual(["e1", "e3", "p1", "p2"]);
  });

  it.each([
    [{ fromName: "Sales", fromEmail: "sales@acme.test" }, "Sales <sales@acme.test>"],
    [{ fromName: null, fromEmail: "sales@acme.test" }, "sales@acme.test"],
    [{ fromName: "Sales", fromEmail: null }, "Email"],
    [{ type: "phone" as const, channelPhoneNumberId: "pn_1" }, "+1 415 555 0100"],
    [{ type: "phone" as const, channelPhoneNumberId: "pn_2" }, "Phone"],
    [{ type: "phone" as const, channelPhoneNumberId: "pn_9" }, "Phone"],
  ])("%o reads %s", (fields, label) => expect(senderLabel(sender(fields), numbers)).toBe(label));
});

describe("outreach limit", () => {
  it("reads 3 per week until one is stored", () => {
    expect(cadenceOf({ cadence: null })).toEqual({ maxTouches: 3, period: "week" });
    expect(cadenceOf({ cadence: { maxTouches: 7, period: "day" } })).toEqual({ maxTouches: 7, period: "day" });
  });

  it.each([
    ["15", 15],
    ["", 1],
    ["0", 1],
    ["-4", 1],
    ["51", 50],
    ["abc", 1],
  ])("%j counts as %i", (text, n) => expect(touchesFromText(text)).toBe(n));
});

describe("contact filters", () => {
  const filter = { facetDefinitionId: "fd_state", operator: "eq", value: "CA" };
  const prompted: ContactFilters = { prompt: "Leads in California", filters: [], logic: "and", mode: "prompt" };

  it("switching to manual with nothing stored sends an empty filter list, logic and, keeping the prompt", () => {
    expect(modeChange(null, "manual")).toEqual({ filters: [], logic: "and", mode: "manual" });
    expect(modeChange(prompted, "manual")).toEqual({ ...prompted, mode: "manual" });
    expect(modeChange({ ...prompted, filters: [filter], logic: "or", mode: "manual" }, "prompt")).toEqual({
      ...prompted,
      filters: [filter],
      logic: "or",
      mode: "prompt",
    });
  });

  it("a filter or logic change keeps the other and the prompt, in manual mode", () => {
    const stored: ContactFilters = { ...prompted, logic: "or", mode: "manual" };
    expect(filtersChange(stored, [filter])).toEqual({ ...stored, filters: [filter] });
    expect(logicChange({ ...stored, filters: [filter] }, "and")).toEqual({
      ...stored,
      filters: [filter],
      logic: "and",
    });
  });

  it("counts only when there are filters, with their logic", () => {
    expect(contactCountQuery(prompted)).toBeNull();
    expect(contactCountQuery({ ...prompted, filters: [filter], logic: "or" })).toEqual({
      facetFilters: JSON.stringify([filter]),
      facetFilterLogic: "or",
    });
  });

  it.each<[boolean, number | undefined, string]>([
    [false, undefined, "No matching contacts"],
    [true, undefined, "Counting matching contacts..."],
    [true, 0, "No matching contacts"],
    [true, 1, "1 contact matching"],
    [true, 1234, "1234 contacts matching"],
  ])("filters %s, count %s: %s", (has, count, text) => expect(matchCountText(has, count)).toBe(text));

  it.each<[string, boolean, boolean, boolean]>([
    ["Leads in Texas", true, false, true],
    ["Leads in California", true, false, false],
    ["  Leads in California  ", true, false, false],
    ["   ", true, false, false],
    ["Leads in Texas", false, false, false],
    ["Leads in Texas", true, true, false],
  ])("generating from %j (editable %s, running %s): %s", (typed, canEdit, running, allowed) =>
    expect(canGenerate(typed, "Leads in California", canEdit, running)).toBe(allowed),
  );
});
