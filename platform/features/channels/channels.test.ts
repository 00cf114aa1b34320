import { describe, expect, it } from "vitest";
import {
  domainBadge,
  domainError,
  dnsRows,
  internationalNumber,
  numberMenuState,
  offerSearch,
  usageText,
  verifyDisabled,
  type EmailDomain,
  type NumberUsage,
  type PhoneNumber,
} from "./channels";

const unused: NumberUsage = { outboundSender: null, inboxReceiver: null, appointmentTypes: [] };
const number = (over: Partial<PhoneNumber>): PhoneNumber => ({
  id: "pn_1",
  phoneNumber: "+14157650123",
  friendlyName: null,
  capabilities: { sms: true, voice: true },
  status: "assigned",
  reservedForAppointmentReminders: false,
  usage: unused,
  ...over,
});
const domain = (over: Partial<EmailDomain>): EmailDomain => ({
  id: "dom_1",
  domain: "example.com",
  type: "custom",
  status: "pending",
  dkimStatus: "not_started",
  mailFromStatus: "not_started",
  dkimTokens: [],
  mailFromRecords: [],
  ...over,
});

describe("domain state badge", () => {
  it.each([
    ["archiving", "success", "success", "Archiving"],
    ["archiving", "failed", "failed", "Archiving"],
    ["verified", "success", "success", "Verified"],
    ["verified", "success", "failed", "Failed"],
    ["failed", "not_started", "not_started", "Failed"],
    ["pending", "failed", "pending", "Failed"],
    ["verified", "success", "not_started", "Partial"],
    ["verified", "success", "pending", "Partial"],
    ["verified", "pending", "success", "Pending"],
    ["pending", "success", "success", "Pending"],
    ["pending", "not_started", "not_started", "Pending"],
  ])("status %s, DKIM %s, MAIL FROM %s reads %s", (status, dkimStatus, mailFromStatus, badge) => {
    expect(domainBadge({ status, dkimStatus, mailFromStatus })).toBe(badge);
  });

  it("offers verification only while it can still change something", () => {
    expect(verifyDisabled(domain({}), false)).toBe(false);
    expect(verifyDisabled(domain({}), true)).toBe(true);
    expect(verifyDisabled(domain({ status: "archiving" }), false)).toBe(true);
    expect(verifyDisabled(domain({ status: "archived" }), false)).toBe(true);
    expect(
      verifyDisabled(domain({ status: "verified", dkimStatus: "success", mailFromStatus: "success" }), false),
    ).toBe(true);
    expect(verifyDisabled(domain({ status: "verified", dkimStatus: "success" }), false)).toBe(false);
  });
});

describe("domain names", () => {
  it.each([
    ["example.com", null],
    ["mail.shop.example.co", null],
    [" example.com ", null],
    ["", "Domain is required"],
    ["   ", "Domain is required"],
    ["-shop.example.com", "Please enter a valid domain (e.g. example.com)"],
    ["example", "Please enter a valid domain (e.g. example.com)"],
    ["shop-.example.com", "Please enter a valid domain (e.g. example.com)"],
    ["shop..com", "Please enter a valid domain (e.g. example.com)"],
    ["shop_1.com", "Please enter a valid domain (e.g. example.com)"],
  ])("%j gives %j", (text, message) => {
    expect(domainError(text)).toBe(message);
  });

  it("lists DKIM as CNAMEs, then MAIL FROM records, then the inbound MX", () => {
    const rows = dnsRows(
      domain({
        dkimTokens: [{ name: "s1._domainkey.example.com", value: "s1.dkim.host" }],
        mailFromRecords: [{ type: "MX", name: "bounce.example.com", value: "10 feedback.host" }],
        inboundMxRecord: { type: "MX", name: "example.com", value: "10 inbound.host" },
      }),
    );
    expect(rows.map((r) => `${r.type} ${r.name}`)).toEqual([
      "CNAME s1._domainkey.example.com",
      "MX bounce.example.com",
      "MX example.com",
    ]);
  });
});

describe("phone numbers", () => {
  it("keeps a number used by an inbox from being reserved or archived", () => {
    const used = number({ usage: { ...unused, inboxReceiver: { inboxName: "Front Desk" } } });
    expect(numberMenuState(used, false)).toMatchObject({
      reserveLabel: "Reserve for appt. reminders",
      reserveDisabled: true,
      archiveDisabled: true,
    });
  });

  it("keeps a reserved number that appointment types use from being given up", () => {
    const reserved = number({
      reservedForAppointmentReminders: true,
      usage: { ...unused, appointmentTypes: [{ title: "Consultation" }] },
    });
    expect(numberMenuState(reserved, false)).toMatchObject({
      reserveLabel: "Unreserve for appt. reminders",
      reserveDisabled: true,
      archiveDisabled: true,
    });
    // Reserved and used by an inbox only: unreserving is allowed, archiving is not.
    const odd = number({
      reservedForAppointmentReminders: true,
      usage: { ...unused, inboxReceiver: { inboxName: "X" } },
    });
    expect(numberMenuState(odd, false)).toMatchObject({ reserveDisabled: false, archiveDisabled: true });
  });

  it("allows both on a free number, but not while a toggle runs", () => {
    expect(numberMenuState(number({}), false)).toMatchObject({ reserveDisabled: false, archiveDisabled: false });
    expect(numberMenuState(number({}), true).reserveDisabled).toBe(true);
  });

  it("explains where a number is used", () => {
    expect(
      usageText({
        outboundSender: { outboundName: "Spring" },
        inboxReceiver: { inboxName: "Front Desk" },
        appointmentTypes: [{ title: "Intro" }, { title: "Follow-up" }],
      }),
    ).toBe("Outbound: Spring • Inbox: Front Desk • Appointment types: Intro, Follow-up");
    expect(usageText({ ...unused, inboxReceiver: { inboxName: "Front Desk" } })).toBe("Inbox: Front Desk");
    expect(internationalNumber("+14157650123")).toBe("+1 415 765 0123");
  });

  it.each([
    ["415", { country: "US", areaCode: 415, limit: 10 }],
    [" 604 ", { country: "US", areaCode: 604, limit: 10 }],
    ["", { country: "US", limit: 10 }],
    ["0", { country: "US", limit: 10 }],
    ["abc", { country: "US", limit: 10 }],
    ["4a5", { country: "US", limit: 10 }],
  ])("area code %j searches %j", (text, search) => {
    expect(offerSearch("US", text)).toEqual(search);
  });
});
