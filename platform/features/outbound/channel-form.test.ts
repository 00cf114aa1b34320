import { describe, expect, it } from "vitest";
import type { NewSender } from "./types";
import { channelFormErrors, emptyChannelForm, senderFromForm, type ChannelForm } from "./channel-form";

const email = (patch: Partial<ChannelForm>): ChannelForm => ({
  ...emptyChannelForm("settings"),
  type: "email",
  domainId: "ced_1",
  ...patch,
});

describe("the Add Channel checks", () => {
  it.each([
    ["new", { type: "phone" }, { phoneNumberId: "Phone number is required" }],
    ["new", { type: "phone", phoneNumberId: "pn_1" }, {}],
    ["settings", { domainId: "" }, { domainId: "Domain is required" }],
    ["new", { prefix: "" }, { prefix: "Email address is required" }],
    ["new", { prefix: "   " }, { prefix: "Email address is required" }],
    // The settings form does not trim, so blanks are characters it refuses.
    ["settings", { prefix: "   " }, { prefix: "Invalid email prefix" }],
    ["settings", { prefix: "" }, { prefix: "Email address is required" }],
    ["new", { prefix: "jane.doe" }, {}],
    ["new", { prefix: "jane+doe" }, { prefix: "Invalid email prefix" }],
    ["settings", { prefix: "sales_team-2" }, {}],
    ["settings", { prefix: "sales@x" }, { prefix: "Invalid email prefix" }],
    ["settings", { prefix: "ventas-é" }, { prefix: "Invalid email prefix" }],
  ] as const)("%s form with %j", (variant, patch, expected) => {
    expect(channelFormErrors(email(patch as Partial<ChannelForm>), variant)).toEqual(expected);
  });
});

const nameSent = (sender: NewSender) => (sender.type === "email" ? sender.fromName : undefined);

describe("the sender a form describes", () => {
  it("the page's form trims the name and sends a blank one as null; the settings form sends it as typed", () => {
    const form = email({ prefix: "sales", name: "  Sales  " });
    expect(senderFromForm(form, "acme.test", "new")).toEqual({
      type: "email",
      channelEmailDomainId: "ced_1",
      fromEmail: "sales@acme.test",
      fromName: "Sales",
    });
    expect(nameSent(senderFromForm(form, "acme.test", "settings"))).toBe("  Sales  ");
    expect(nameSent(senderFromForm({ ...form, name: "   " }, "acme.test", "new"))).toBeNull();
    expect(nameSent(senderFromForm({ ...form, name: "" }, "acme.test", "settings"))).toBeNull();
  });

  it("a phone sender carries its number and usage only", () => {
    const form = { ...emptyChannelForm("new"), phoneNumberId: "pn_1", preference: "sms_only" as const };
    expect(senderFromForm(form, undefined, "new")).toEqual({
      type: "phone",
      channelPhoneNumberId: "pn_1",
      channelPreference: "sms_only",
    });
  });
});
