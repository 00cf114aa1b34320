import { cleanup, render, screen } from "@testing-library/react";
import "@testing-library/jest-dom/vitest";
import { afterEach, describe, expect, it } from "vitest";
import { InboxIcon } from "./InboxIcon";
import {
  NO_PENDING,
  applyReceiverAction,
  memberInitials,
  offerableNumbers,
  receiverState,
  trafficCaptions,
  viewerInboxRole,
  type InboxMember,
  type PendingReceivers,
  type ReceiverAction,
  type Receiver,
} from "./inboxes";

afterEach(cleanup);

const receiver = (status: Receiver["status"]): Receiver => ({ id: "inbr_1", type: "phone", status });

interface StateCase {
  status: Receiver["status"];
  pending: PendingReceivers;
  badge: boolean;
  edit: boolean;
  label: string;
  action: ReceiverAction;
}

describe("a listed receiver's badge and menu", () => {
  it.each<StateCase>([
    { status: "active", pending: NO_PENDING, badge: false, edit: true, label: "Archive", action: "archive" },
    {
      status: "active",
      pending: { ...NO_PENDING, archiveIds: ["inbr_1"] },
      badge: true,
      edit: false,
      label: "Unarchive",
      action: "undo-archive",
    },
    { status: "archiving", pending: NO_PENDING, badge: true, edit: false, label: "Unarchive", action: "unarchive" },
    {
      status: "archiving",
      pending: { ...NO_PENDING, unarchiveIds: ["inbr_1"] },
      badge: false,
      edit: false,
      label: "Archive",
      action: "undo-unarchive",
    },
  ])("$status with $pending.archiveIds/$pending.unarchiveIds pending", (c) => {
    const state = receiverState(receiver(c.status), c.pending);
    expect(state).toEqual({ archivingBadge: c.badge, canEdit: c.edit, actionLabel: c.label, action: c.action });
  });

  it("each action is undone by the one the menu offers next", () => {
    for (const status of ["active", "archiving"] as const) {
      const first = receiverState(receiver(status), NO_PENDING);
      const marked = applyReceiverAction(NO_PENDING, "inbr_1", first.action);
      const undo = receiverState(receiver(status), marked);
      expect(applyReceiverAction(marked, "inbr_1", undo.action)).toEqual(NO_PENDING);
    }
  });
});

describe("who the viewer is in an inbox", () => {
  const members: InboxMember[] = [
    { id: "m1", workspaceUserId: "wu_1", role: "owner", canBeAssigned: true },
    { id: "m2", workspaceUserId: "wu_2", role: "member", canBeAssigned: true },
  ];
  const users = [
    { id: "wu_1", userId: "usr_a" },
    { id: "wu_2", userId: "usr_b" },
    { id: "wu_3", userId: "usr_c" },
  ];
  it.each([
    ["usr_a", "owner"],
    ["usr_b", "member"],
    ["usr_c", null],
    [undefined, null],
  ])("%s is %s", (userId, role) => expect(viewerInboxRole(members, users, userId)).toBe(role));
});

describe("small rules", () => {
  it("offers numbers that nothing else uses, assigned ones only when asked", () => {
    const free = { usage: { outboundSender: null, inboxReceiver: null } };
    const numbers = [
      { id: "a", status: "assigned", reservedForAppointmentReminders: false, ...free },
      { id: "b", status: "archiving", reservedForAppointmentReminders: false, ...free },
      { id: "c", status: "assigned", reservedForAppointmentReminders: true, ...free },
      {
        id: "d",
        status: "assigned",
        reservedForAppointmentReminders: false,
        usage: { outboundSender: {}, inboxReceiver: null },
      },
      {
        id: "e",
        status: "assigned",
        reservedForAppointmentReminders: false,
        usage: { outboundSender: null, inboxReceiver: {} },
      },
      { id: "f", status: "assigned", reservedForAppointmentReminders: false, ...free },
    ];
    expect(offerableNumbers(numbers, { assignedOnly: true, exclude: ["f"] }).map((n) => n.id)).toEqual(["a"]);
    expect(offerableNumbers(numbers, { assignedOnly: false }).map((n) => n.id)).toEqual(["a", "b", "f"]);
  });

  it.each([
    [100, "All conversations handled by agent", "100% handled by agent"],
    [95, "5% routed to humans", "95% handled by agent"],
    [0, "100% routed to humans", "All conversations routed to humans"],
  ])("traffic %i%% reads %s / %s", (percent, humans, agent) => {
    expect(trafficCaptions(percent)).toEqual({ humans, agent });
  });

  it.each([
    ["Dana Demo", "DD"],
    ["milo", "M"],
    ["Ana Maria de la Cruz", "AM"],
    [null, ""],
  ])("initials of %s are %s", (name, initials) => expect(memberInitials(name)).toBe(initials));

  it.each([
    [{ iconName: "rocket", iconColor: "teal" }, "Teal rocket", "bg-teal-100"],
    [{ iconName: "paper_plane", iconColor: "purple" }, "Purple paper plane", "bg-purple-100"],
    [{ iconName: "sparkles", iconColor: "brown" }, "Blue inbox", "bg-blue-100"],
    [{ iconName: null, iconColor: undefined }, "Blue inbox", "bg-blue-100"],
  ])("InboxIcon %j is drawn as %s", (props, name, colorClass) => {
    render(<InboxIcon {...props} />);
    expect(screen.getByRole("img", { name })).toHaveClass(colorClass);
  });
});
