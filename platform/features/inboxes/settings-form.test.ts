import { describe, expect, it, vi } from "vitest";
import type { Inbox, NewReceiver, PendingReceivers } from "./inboxes";
import {
  agentChanges,
  formChanged,
  inboxChanges,
  initialForm,
  needsForwardingNumber,
  rebaseForm,
  saveSettings,
  type SaveCalls,
} from "./settings-form";

const inbox: Inbox = {
  id: "inb_1",
  agentId: "agt_1",
  name: "Support",
  iconColor: "teal",
  iconName: "headset",
  agentTrafficPercent: 100,
  businessHours: { schedule: [{ day: 1, start: "09:00", end: "17:00" }] },
};
const agent = { id: "agt_1", prompt: "Help", enabledJobs: ["searchContext", "handoff"], allowedAppointmentTypeIds: [] };
const loaded = initialForm(inbox, agent);

describe("the save diff", () => {
  it("fills the defaults of a bare inbox", () => {
    expect(initialForm({ id: "i", agentId: "a" }, null)).toMatchObject({
      name: "",
      iconColor: "blue",
      iconName: "inbox",
      agentTrafficPercent: 100,
      assignmentStrategy: "round_robin",
      businessHours: null,
      failedTransferAutoReply: true,
      prompt: "",
      enabledJobs: [],
    });
  });

  it.each([
    { change: { name: "  Support " }, inbox: {}, agent: {} },
    { change: { name: " Help desk " }, inbox: { name: "Help desk" }, agent: {} },
    { change: { humanForwardingPhone: "   " }, inbox: {}, agent: {} },
    {
      change: { agentTrafficPercent: 90, humanForwardingPhone: " +15125550111 " },
      inbox: { agentTrafficPercent: 90, humanForwardingPhone: "+15125550111" },
      agent: {},
    },
    {
      change: { failedTransferSmsMessage: "Call you soon " },
      inbox: { failedTransferSmsMessage: "Call you soon" },
      agent: {},
    },
    {
      change: { businessHours: { schedule: [{ day: 1, start: "09:00", end: "17:00" }] } },
      inbox: {},
      agent: {},
    },
    { change: { businessHours: null }, inbox: { businessHours: null }, agent: {} },
    { change: { enabledJobs: ["handoff", "searchContext"] }, inbox: {}, agent: {} },
    {
      change: { enabledJobs: ["handoff", "booking", "searchContext"] },
      inbox: {},
      agent: { enabledJobs: ["handoff", "booking", "searchContext"] },
    },
    { change: { prompt: "  " }, inbox: {}, agent: { prompt: null } },
    { change: { prompt: " Help " }, inbox: {}, agent: {} },
    {
      change: { iconColor: "pink", assignmentStrategy: "load_balanced" },
      inbox: { iconColor: "pink", assignmentStrategy: "load_balanced" },
      agent: {},
    },
  ])("$change sends inbox $inbox and agent $agent", ({ change, inbox: sentInbox, agent: sentAgent }) => {
    const form = { ...loaded, ...change };
    expect(inboxChanges(loaded, form)).toEqual(sentInbox);
    expect(agentChanges(loaded, form)).toEqual(sentAgent);
    expect(formChanged(loaded, form)).toBe(Object.keys(sentInbox).length + Object.keys(sentAgent).length > 0);
  });

  it("wants a forwarding number below 100 % only", () => {
    expect(needsForwardingNumber({ ...loaded, agentTrafficPercent: 95, humanForwardingPhone: " " })).toBe(true);
    expect(needsForwardingNumber({ ...loaded, agentTrafficPercent: 95, humanForwardingPhone: "+15125550111" })).toBe(
      false,
    );
    expect(needsForwardingNumber({ ...loaded, agentTrafficPercent: 100, humanForwardingPhone: "" })).toBe(false);
  });
});

describe("new data arriving", () => {
  it("takes the new values of untouched fields and keeps the user's unsaved ones", () => {
    const typed = { ...loaded, name: "Typed but not saved", enabledJobs: ["handoff"] };
    const fresh = initialForm({ ...inbox, iconColor: "red", name: "Renamed elsewhere" }, { ...agent, prompt: "New" });
    const next = rebaseForm(loaded, typed, fresh);
    expect(next.name).toBe("Typed but not saved");
    expect(next.enabledJobs).toEqual(["handoff"]);
    expect(next.iconColor).toBe("red");
    expect(next.prompt).toBe("New");
    expect(inboxChanges(fresh, next)).toEqual({ name: "Typed but not saved" });
  });

  it("after a save whose inbox update went through, the saved fields are no longer changes", () => {
    const typed = { ...loaded, name: "Sales", prompt: "Sell" };
    const fresh = initialForm({ ...inbox, name: "Sales" }, agent); // the agent update failed
    const next = rebaseForm(loaded, typed, fresh);
    expect(inboxChanges(fresh, next)).toEqual({});
    expect(agentChanges(fresh, next)).toEqual({ prompt: "Sell" });
  });
});

describe("saving", () => {
  const phone: NewReceiver = { type: "phone", channelPhoneNumberId: "cpn_1", channelPreference: "sms_only" };
  const email: NewReceiver = {
    type: "email",
    channelEmailDomainId: "ced_1",
    emailAddress: "help@example.com",
    prefix: "help",
    fromName: null,
  };
  const pending: PendingReceivers = {
    additions: [phone, email],
    archiveIds: ["inbr_1", "inbr_2"],
    unarchiveIds: ["inbr_3"],
  };
  const calls = (fail: (what: string) => boolean): SaveCalls & Record<string, ReturnType<typeof vi.fn>> => {
    const call = (what: string) =>
      vi.fn(async (arg?: unknown) => {
        const key = `${what}:${typeof arg === "string" ? arg : JSON.stringify(arg)}`;
        if (fail(key)) throw new Error(`refused ${what}`);
      });
    return {
      updateInbox: call("inbox"),
      updateAgent: call("agent"),
      addReceiver: call("add"),
      archiveReceiver: call("archive"),
      unarchiveReceiver: call("unarchive"),
    };
  };

  it("keeps only what failed, so a retry sends nothing twice", async () => {
    const c = calls((key) => key.includes("help@example.com") || key === "archive:inbr_2");
    const form = { ...loaded, name: "Renamed" };
    const first = await saveSettings(loaded, form, pending, c);
    expect(first.failed).toBe(true);
    expect((first.error as Error).message).toMatch(/refused/);
    expect(first.pending).toEqual({ additions: [email], archiveIds: ["inbr_2"], unarchiveIds: [] });
    expect(first.inboxFailed).toBe(false);

    const retry = calls(() => false);
    // The rename went through and came back as loaded data.
    const second = await saveSettings(form, form, first.pending, retry);
    expect(second.failed).toBe(false);
    expect(retry.updateInbox).not.toHaveBeenCalled();
    expect(retry.addReceiver).toHaveBeenCalledTimes(1);
    expect(retry.archiveReceiver).toHaveBeenCalledWith("inbr_2");
    expect(retry.unarchiveReceiver).not.toHaveBeenCalled();
  });

  it("tells the inbox and agent failures apart and sends no empty update", async () => {
    const c = calls((key) => key.startsWith("agent"));
    const out = await saveSettings(
      loaded,
      { ...loaded, prompt: "Other" },
      { additions: [], archiveIds: [], unarchiveIds: [] },
      c,
    );
    expect(c.updateInbox).not.toHaveBeenCalled();
    expect(out).toMatchObject({ failed: true, agentFailed: true, inboxFailed: false });
  });
});
