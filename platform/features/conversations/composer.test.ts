import { afterEach, describe, expect, it } from "vitest";
import {
  chooseChannel,
  defaultChannel,
  disabledChannels,
  heldDrafts,
  offeredChannels,
  type ReplyChannel,
} from "./composer";

describe("channels the composer offers", () => {
  it.each([
    [
      "a phone and an e-mail receiver, in their order",
      [
        { type: "email", status: "active" },
        { type: "phone", status: "active" },
        { type: "phone", status: "active" },
      ],
      ["email", "sms"],
    ],
    ["one e-mail receiver only", [{ type: "email", status: "active" }], ["email"]],
    [
      "receivers that are not active",
      [
        { type: "phone", status: "archiving" },
        { type: "email", status: "archived" },
      ],
      [],
    ],
  ])("%s", (_name, receivers, expected) => {
    expect(offeredChannels(receivers)).toEqual(expected);
  });

  const definitions = [
    { id: "fd_phone", key: "phone" },
    { id: "fd_email", key: "email" },
  ];
  it.each([
    [
      "both",
      [
        { facetDefinitionId: "fd_phone", valueText: "+15550100" },
        { facetDefinitionId: "fd_email", valueText: "a@x.io" },
      ],
      [],
    ],
    ["an e-mail only", [{ facetDefinitionId: "fd_email", valueText: "a@x.io" }], ["sms"]],
    ["a blank phone", [{ facetDefinitionId: "fd_phone", valueText: "  " }], ["sms", "email"]],
    ["nothing", [], ["sms", "email"]],
  ])("a contact with %s disables %j", (_name, values, expected) => {
    expect(disabledChannels(values, definitions)).toEqual(expected);
  });

  it("defaults to e-mail only after an e-mail", () => {
    expect(defaultChannel([])).toBe("sms");
    expect(
      defaultChannel([
        { id: "1", channelType: "email", messageAt: "2026-03-10T10:00:00Z" },
        { id: "2", channelType: "call", messageAt: "2026-03-10T11:00:00Z" },
      ]),
    ).toBe("sms");
    expect(
      defaultChannel([
        { id: "2", channelType: "email", messageAt: "2026-03-10T11:00:00Z" },
        { id: "1", channelType: "sms", messageAt: "2026-03-10T10:00:00Z" },
      ]),
    ).toBe("email");
  });
});

describe("the channel choice rule", () => {
  const both: ReplyChannel[] = ["sms", "email"];
  it.each<[string, ReplyChannel, ReplyChannel[], ReplyChannel[], ReplyChannel]>([
    ["keeps a usable wanted channel", "sms", both, [], "sms"],
    ["switches to e-mail for a contact without a phone", "sms", both, ["sms"], "email"],
    ["stays on SMS for a contact with neither", "sms", both, ["sms", "email"], "sms"],
    ["takes the only offered channel", "sms", ["email"], [], "email"],
    ["keeps the default without any active receiver", "sms", [], [], "sms"],
    ["moves from e-mail to SMS", "email", ["sms"], [], "sms"],
  ])("%s", (_name, wanted, offered, disabled, expected) => {
    expect(chooseChannel(wanted, offered, disabled)).toBe(expected);
  });
});

describe("held drafts", () => {
  afterEach(() => heldDrafts.reset());

  it("holds a text per conversation and forgets it when blank", () => {
    heldDrafts.hold("cv_1", { text: "Half a thought", channel: "email" });
    heldDrafts.hold("cv_2", { text: "Other", channel: "sms" });
    expect(heldDrafts.get("cv_1")).toEqual({ text: "Half a thought", channel: "email" });
    heldDrafts.hold("cv_1", { text: "   ", channel: "email" });
    expect(heldDrafts.get("cv_1")).toBeUndefined();
    expect(heldDrafts.get("cv_2")?.text).toBe("Other");
  });
});
