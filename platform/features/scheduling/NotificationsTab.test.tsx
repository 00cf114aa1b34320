import { useState } from "react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { queryKeys } from "@/app/query-keys";
import { chooseOption, optionNames, preparePopups } from "@/components/ui/select-testing";
import { NotificationsTab } from "./EditorTabs";
import { formOf, type AppointmentType, type EditorForm } from "./editor-model";

beforeAll(preparePopups);
afterEach(cleanup);

const type = {
  id: "apty_1",
  title: "Intro",
  slug: "intro",
  duration: 30,
  phoneNumberId: "pn_1",
  emailDomainId: "ced_1",
  emailFromAddress: "desk",
  notificationSettings: { confirmationSms: true, reminderCall: true, reminderEmail: true, reminderTimes: [720, 15] },
} as AppointmentType;

function Harness(props: { onForm: (form: EditorForm) => void }) {
  const [form, setForm] = useState(formOf(type));
  return (
    <NotificationsTab
      form={form}
      errors={{}}
      change={(patch) => {
        const next = { ...form, ...patch };
        setForm(next);
        props.onForm(next);
      }}
    />
  );
}

function renderTab(onForm: (form: EditorForm) => void = () => {}) {
  const client = new QueryClient({ defaultOptions: { queries: { staleTime: Infinity, retry: false } } });
  client.setQueryData(queryKeys.channelPhoneNumbers.list, [
    {
      id: "pn_1",
      phoneNumber: "+14155550123",
      capabilities: { sms: true },
      status: "assigned",
      reservedForAppointmentReminders: true,
    },
    {
      id: "pn_2",
      phoneNumber: "+14155550199",
      capabilities: { sms: true },
      status: "assigned",
      reservedForAppointmentReminders: false,
    },
  ]);
  client.setQueryData(queryKeys.channelEmailDomains.list, [
    { id: "ced_1", domain: "clinic.example", status: "verified", dkimStatus: "success" },
    { id: "ced_2", domain: "pending.example", status: "pending", dkimStatus: "pending" },
  ]);
  return render(
    <QueryClientProvider client={client}>
      <Harness onForm={onForm} />
    </QueryClientProvider>,
  );
}

const switchOf = (name: string) => screen.getByRole("switch", { name }) as HTMLButtonElement;

describe("NotificationsTab", () => {
  it("offers only qualifying numbers and domains, in international format", async () => {
    const user = userEvent.setup();
    renderTab();
    await user.click(screen.getByRole("combobox", { name: "Phone number" }));
    expect(optionNames()).toEqual(["None", "+1 415 555 0123"]);
    await user.keyboard("{Escape}");
    await user.click(screen.getByRole("combobox", { name: "Email domain" }));
    expect(optionNames()).toEqual(["None", "clinic.example"]);
    await user.keyboard("{Escape}");
    expect(screen.getByText("@clinic.example")).toBeTruthy();
  });

  it("disables switches without their channel but keeps the stored values, and clears the sender with the domain", async () => {
    const user = userEvent.setup();
    let last: EditorForm | undefined;
    renderTab((form) => (last = form));
    expect(switchOf("Booking confirmation by SMS").disabled).toBe(false);

    await chooseOption(user, screen.getByRole("combobox", { name: "Phone number" }), "None");
    for (const name of ["Booking confirmation by SMS", "Reminder by call", "Cancellation by SMS"])
      expect(switchOf(name).disabled).toBe(true);
    expect(switchOf("Booking confirmation by SMS").getAttribute("aria-checked")).toBe("true");
    expect(last!.notificationSettings).toMatchObject({ confirmationSms: true, reminderCall: true });

    await user.clear(screen.getByLabelText("From address"));
    expect(switchOf("Reminder by email").disabled).toBe(true);
    expect(switchOf("Reminder by email").title).toBe("Set a from address above to enable email");
    await user.type(screen.getByLabelText("From address"), "front");
    await chooseOption(user, screen.getByRole("combobox", { name: "Email domain" }), "None");
    expect(last!.emailFromAddress).toBe("");
    expect(switchOf("Reminder by email").title).toBe("Select an email domain above to enable email");
    expect(last!.notificationSettings.reminderEmail).toBe(true);
  });

  it("lists reminder times sorted while a reminder channel is on", async () => {
    const user = userEvent.setup();
    renderTab();
    const reminders = screen.getByRole("region", { name: "Reminder times" });
    expect(reminders.textContent).toMatch(/15 minutes.*12 hours/);
    await user.click(screen.getByRole("button", { name: "Remove 15 minutes" }));
    expect(reminders.textContent).not.toContain("15 minutes");
  });
});
