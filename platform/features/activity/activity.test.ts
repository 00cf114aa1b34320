import { describe, expect, it } from "vitest";
import {
  activitySentence,
  changeValueText,
  formatCallDuration,
  groupActivities,
  iconKindOf,
  sentenceText,
  type Activity,
} from "./activity";

let seq = 0;
const act = (over: Partial<Activity>): Activity => ({
  id: `act_${++seq}`,
  action: "field_changed",
  entityType: "contact",
  entityId: "ct_1",
  actorWorkspaceUserId: "wu_ana",
  actor: { displayName: "Ana Ortiz" },
  occurredAt: "2026-03-02T10:00:10.000Z",
  metadata: {},
  ...over,
});

describe("grouping", () => {
  it("folds one actor's changes within a minute and lets a note split them", () => {
    const groups = groupActivities([
      act({ occurredAt: "2026-03-02T10:00:05.000Z" }),
      act({ occurredAt: "2026-03-02T10:00:20.000Z" }),
      act({ occurredAt: "2026-03-02T10:00:40.000Z" }),
    ]);
    expect(groups).toHaveLength(1);
    expect(groups[0].activities.map((a) => a.occurredAt)).toEqual([
      "2026-03-02T10:00:40.000Z",
      "2026-03-02T10:00:20.000Z",
      "2026-03-02T10:00:05.000Z",
    ]);
    expect(groups[0].actorName).toBe("Ana Ortiz");

    const split = groupActivities([
      act({ occurredAt: "2026-03-02T10:00:05.000Z" }),
      act({ action: "note_added", note: { content: "Call back" }, occurredAt: "2026-03-02T10:00:20.000Z" }),
      act({ occurredAt: "2026-03-02T10:00:40.000Z" }),
    ]);
    expect(split.map((g) => g.activities.length)).toEqual([1, 1, 1]);
  });

  it.each([
    [
      "the system across a minute boundary",
      { actorWorkspaceUserId: null, actor: null },
      "2026-03-02T10:00:59.000Z",
      "2026-03-02T10:01:00.000Z",
      { actorWorkspaceUserId: null, actor: null },
      2,
    ],
    [
      "two actors in one minute",
      {},
      "2026-03-02T10:00:01.000Z",
      "2026-03-02T10:00:02.000Z",
      { actorWorkspaceUserId: "wu_ben" },
      2,
    ],
    [
      "a message between changes",
      {},
      "2026-03-02T10:00:01.000Z",
      "2026-03-02T10:00:02.000Z",
      { action: "sms_received" },
      2,
    ],
    ["an ai decision", { action: "ai_decision" }, "2026-03-02T10:00:01.000Z", "2026-03-02T10:00:02.000Z", {}, 2],
    [
      "the system twice in one minute",
      { actorWorkspaceUserId: null },
      "2026-03-02T10:00:01.000Z",
      "2026-03-02T10:00:50.000Z",
      { actorWorkspaceUserId: null },
      1,
    ],
  ] as const)("%s", (_name, first, at1, at2, second, groups) => {
    const result = groupActivities([act({ ...first, occurredAt: at1 }), act({ ...second, occurredAt: at2 })]);
    expect(result).toHaveLength(groups);
    if ("actorWorkspaceUserId" in first && first.actorWorkspaceUserId === null)
      expect(result.at(-1)?.isSystem).toBe(true);
  });
});

describe("sentences", () => {
  const email = { subject: "Quote", toAddresses: ["a@example.com", "b@example.com"], fromAddress: "c@example.com" };
  it.each<[string, Partial<Activity>, string, string?]>([
    ["a note", { action: "note_added" }, "added a note"],
    [
      "a note about the contact's opportunity",
      { action: "note_added", entityType: "opportunity", entityId: "opp_1", entityName: "Kitchen refit" },
      "added a note to Kitchen refit",
      "/opportunities/opp_1",
    ],
    ["a placed call", { action: "call_placed", metadata: { toNumber: "+15550100" } }, "placed a call to +15550100"],
    ["a received call", { action: "call_received", metadata: {} }, "received a call"],
    [
      "a call of 59.6 s",
      { action: "call_completed", metadata: { fromNumber: "+1555", durationSeconds: 59.6 } },
      "completed a call with +1555 (1m)",
    ],
    [
      "a call of 125 s as text",
      { action: "call_completed", metadata: { toNumber: "+1666", fromNumber: "+1555", durationSeconds: "125" } },
      "completed a call with +1666 (2m 5s)",
    ],
    [
      "an inbound call, named by the caller's number, not the business's line",
      {
        action: "call_completed",
        metadata: { toNumber: "+15125550160", fromNumber: "+14155550123", durationSeconds: 13 },
        callMessage: { direction: "inbound" },
      },
      "completed a call with +1 415 555 0123 (13s)",
    ],
    [
      "an outbound call, named by the number called",
      {
        action: "call_completed",
        metadata: { toNumber: "+14155550123", fromNumber: "+15125550160", direction: "outbound" },
      },
      "completed a call with +1 415 555 0123",
    ],
    [
      "a stage move",
      { action: "stage_changed", metadata: { previousStage: { name: "Lead" }, newStage: { name: "Won" } } },
      "moved from Lead to Won",
    ],
    [
      "a stage move of an opportunity",
      {
        action: "stage_changed",
        entityType: "opportunity",
        entityId: "opp_1",
        metadata: { previousStage: { name: "Lead" }, newStage: { name: "Won" } },
      },
      "moved opportunity from Lead to Won",
      "/opportunities/opp_1",
    ],
    ["a stage move without stages", { action: "stage_changed" }, "changed stage"],
    [
      "a sent e-mail",
      { action: "email_sent", emailMessage: email },
      "sent an email Quote to a@example.com, b@example.com",
    ],
    [
      "a received e-mail",
      { action: "email_received", emailMessage: email },
      "received an email Quote from c@example.com",
    ],
    ["a bounce", { action: "email_bounced", metadata: { bounceType: "hard" } }, "email bounced (hard)"],
    ["a failed SMS", { action: "sms_failed", metadata: { errorMessage: "Unreachable" } }, "SMS failed - Unreachable"],
    ["a sent SMS", { action: "sms_sent" }, "sent an SMS"],
    ["no changes", { action: "field_changed" }, "updated fields"],
    [
      "a change to empty text",
      { metadata: { changes: [{ field: "email", fieldLabel: "Email", newValue: "" }] } },
      "set Email to empty",
    ],
    [
      "a display value over a boolean",
      { metadata: { changes: [{ field: "vip", newValue: true, newDisplayValue: "Gold" }] } },
      "set vip to Gold",
    ],
    [
      "a change on the opportunity",
      {
        entityType: "opportunity",
        entityId: "opp_1",
        entityName: "Refit",
        metadata: { changes: [{ fieldLabel: "Value", newValue: 500 }] },
      },
      "set Value for the opportunity Refit to 500",
      "/opportunities/opp_1",
    ],
    ["three changes", { metadata: { changes: [{ field: "a" }, { field: "b" }, { field: "c" }] } }, "updated 3 fields"],
    ["an assignment", { action: "assigned", metadata: { newOwner: { name: "Ben Cole" } } }, "assigned to Ben Cole"],
    ["an assignment to nobody known", { action: "assigned", metadata: {} }, "assigned to someone"],
    [
      "an appointment is not linked",
      {
        action: "appointment_scheduled",
        entityType: "appointment",
        entityId: "apt_1",
        metadata: { title: "Demo call" },
      },
      "scheduled appointment Demo call",
    ],
    [
      "an outbound",
      { action: "outbound_completed", metadata: { outboundName: "Spring" } },
      "completed outbound Spring",
    ],
    ["a decision", { action: "ai_decision", metadata: { decision: "send_sms" } }, "decided to send sms"],
    ["a decision without one", { action: "ai_decision" }, "decided to take action"],
    ["creation", { action: "created" }, "created the contact"],
    [
      "deletion of a linked record",
      { action: "deleted", entityType: "opportunity", entityId: "opp_1" },
      "deleted opportunity opportunity",
      "/opportunities/opp_1",
    ],
    ["an update without changes", { action: "updated" }, "updated"],
    ["an unknown action", { action: "contact_merged" }, "contact merged"],
    ["suppression", { action: "suppressed" }, "suppressed"],
  ])("%s", (_name, over, text, href) => {
    const pieces = activitySentence(act(over), "contact");
    expect(sentenceText(pieces)).toBe(text);
    const link = pieces.find((p) => "link" in p);
    expect(link && "link" in link ? link.link : undefined).toBe(href);
  });
});

describe("values and durations", () => {
  it.each<[unknown, string]>([
    [null, "empty"],
    [true, "Yes"],
    [false, "No"],
    ["", "empty"],
    ["Gold", "Gold"],
    [["a", "b"], "a, b"],
    [[], "empty"],
    [42, "42"],
  ])("%j reads %s", (value, text) => expect(changeValueText({ newValue: value })).toBe(text));

  it.each([
    [45, "45s"],
    [59.4, "59s"],
    [59.6, "1m"],
    [120, "2m"],
    [125, "2m 5s"],
  ])("%d seconds read %s", (seconds, text) => expect(formatCallDuration(seconds)).toBe(text));

  it.each([
    ["note_added", "note"],
    ["email_failed", "email"],
    ["outbound_completed", "outbound-done"],
    ["outbound_enrolled", "outbound"],
    ["appointment_cancelled", "calendar"],
    ["something_new", "edit"],
  ])("%s has the %s icon", (action, icon) => expect(iconKindOf(action)).toBe(icon));
});
