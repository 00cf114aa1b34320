import { choose, expect, signInWithCookie, test } from "./fixtures.mjs";

// An appointment's life on the calendar against the real service: made by dragging over free
// time with a new contact and an answer, seen in the week and on the contact's page, moved to
// the next day, checked against an advisor's other meeting, cancelled, and opened from the
// contact's meetings. The worker's service is shared with other files: everything made here is
// taken away again at the end.

const OWNER = "demo@example.com";
const TITLE = "Saddle height check";

const pad = (n) => String(n).padStart(2, "0");
const dayText = (ms) => {
  const d = new Date(ms);
  return `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;
};

/** The wall time of an instant in a zone, as "yyyy-MM-dd HH:mm". */
function wallOf(instant, zone) {
  const parts = Object.fromEntries(
    new Intl.DateTimeFormat("en-US", {
      timeZone: zone,
      hourCycle: "h23",
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
    })
      .formatToParts(new Date(instant))
      .map((p) => [p.type, p.value]),
  );
  return `${parts.year}-${parts.month}-${parts.day} ${parts.hour}:${parts.minute}`;
}

/** The instant of a wall time in a zone. */
function instantOf(date, time, zone) {
  const wanted = Date.parse(`${date}T${time}:00Z`);
  let instant = wanted;
  for (let i = 0; i < 2; i++) instant += wanted - Date.parse(`${wallOf(instant, zone).replace(" ", "T")}:00Z`);
  return instant;
}

test("an appointment dragged onto the week, moved, checked for a busy advisor, cancelled and opened from its contact", async ({
  context,
  page,
  service,
}) => {
  test.setTimeout(120_000);
  const cookie = await service.signIn(OWNER);
  const api = async (method, path, body) => {
    const res = await service.request(method, path, { cookie, body });
    expect(res.status, `${method} ${path}: ${JSON.stringify(res.body)}`).toBeLessThan(300);
    return res.body;
  };
  const zone = (await api("GET", "/workspace/preferences/defaults"))?.data?.timezone ?? "America/Toronto";
  const users = await api("GET", "/workspace/users");
  const owner = users.find((u) => u.email === OWNER);
  const member = users.find((u) => u.id !== owner.id && u.status !== "removed");

  // A Wednesday two months on, clear of the demo's month of meetings.
  let wednesday = Date.parse(`${dayText(Date.now())}T12:00:00Z`) + 63 * 86_400_000;
  while (new Date(wednesday).getUTCDay() !== 3) wednesday += 86_400_000;
  const wed = dayText(wednesday);
  const thu = dayText(wednesday + 86_400_000);

  const made = { appointments: [], types: [], contacts: [] };
  try {
    const type = await api("POST", "/appointments/types", {
      title: "Bike check",
      slug: `bike-check-${Date.now()}`,
      duration: 60,
      color: "green",
      advisorWorkspaceUserIds: [owner.id],
    });
    made.types.push(type.id);
    await api("PUT", `/appointments/types/${type.id}/questions`, {
      questions: [{ identifier: "bike", label: "Which bike?", inputType: "text", required: true, enabled: true }],
    });
    // The member's own meeting on Thursday, overlapping the hour the appointment moves to.
    const call = await api("POST", "/appointments", {
      title: "Team call",
      startTime: new Date(instantOf(thu, "10:30", zone)).toISOString(),
      endTime: new Date(instantOf(thu, "11:30", zone)).toISOString(),
      allDay: false,
      status: "confirmed",
      description: "",
      location: "",
      participants: [{ role: "organizer", workspaceUserId: member.id }],
    });
    made.appointments.push(call.id);

    await signInWithCookie(context, service, OWNER);
    await page.setViewportSize({ width: 1400, height: 1000 });
    await page.goto(`/schedules?view=week&date=${wed}`);
    const teamCall = page.getByRole("button", { name: "Team call, 10:30 AM – 11:30 AM" });
    await expect(teamCall).toBeVisible();

    // Drag down Wednesday's column from 10 AM to 11 AM.
    const column = await page.getByText("Wed", { exact: true }).boundingBox();
    const ten = await page.getByText("10 AM", { exact: true }).boundingBox();
    const eleven = await page.getByText("11 AM", { exact: true }).boundingBox();
    const x = column.x + column.width / 2;
    await page.mouse.move(x, ten.y + ten.height / 2 + 2);
    await page.mouse.down();
    await page.mouse.move(x, ten.y + 30, { steps: 4 });
    await page.mouse.move(x, eleven.y + eleven.height / 2 + 2, { steps: 6 });
    await page.mouse.up();

    const panel = page.getByRole("dialog", { name: "New appointment" });
    await expect(panel).toBeVisible();
    await expect(panel.getByRole("combobox", { name: "Start time" })).toHaveText("10:00 AM");
    await expect(panel.getByRole("combobox", { name: "End time" })).toContainText("11:00 AM");
    await choose(panel, "Appointment type", "Bike check");
    await panel.getByRole("textbox", { name: "Title" }).fill(TITLE);

    // A contact made on the spot is chosen at once.
    await panel.getByRole("combobox", { name: "Contact" }).click();
    await page.getByRole("button", { name: "Create new contact" }).click();
    const newContact = page.getByRole("dialog", { name: "New contact" });
    await newContact.getByRole("textbox", { name: /^First Name/ }).fill("Rowan");
    await newContact.getByRole("textbox", { name: /^Last Name/ }).fill("Velo");
    await newContact.getByRole("button", { name: "Create", exact: true }).click();
    await expect(panel.getByRole("combobox", { name: "Contact" })).toHaveText("Rowan Velo");

    const create = panel.getByRole("button", { name: "Create", exact: true });
    await expect(create, "the required question is not answered yet").toBeDisabled();
    await panel.getByRole("textbox", { name: /^Which bike\?/ }).fill("Gravel, 54 cm");
    await create.click();
    await expect(page.getByText("Appointment created.")).toBeVisible();
    await expect(panel).toBeHidden();

    const chip = page.getByRole("button", { name: `${TITLE}, 10:00 AM – 11:00 AM` });
    await expect(chip).toBeVisible();
    const range = `rangeStart=${new Date(instantOf(wed, "00:00", zone)).toISOString()}&rangeEnd=${new Date(instantOf(thu, "23:59", zone)).toISOString()}`;
    const stored = (await api("GET", `/appointments?${range}`)).find((a) => a.title === TITLE);
    made.appointments.push(stored.id);
    expect(stored.metadata).toEqual({ answers: { bike: "Gravel, 54 cm" } });
    const contactId = stored.participants.find((p) => p.contactId)?.contactId;
    made.contacts.push(contactId);
    expect(stored.participants).toEqual([expect.objectContaining({ role: "attendee", contactId })]);

    // On the contact's page.
    await page.goto(`/contacts/${contactId}`);
    await expect(page.getByRole("link", { name: new RegExp(TITLE) })).toBeVisible();

    // Moved to Thursday at the same hour, after the confirmation.
    await page.goto(`/schedules?view=week&date=${wed}`);
    await expect(chip).toBeVisible();
    const from = await chip.boundingBox();
    const thursday = await page.getByText("Thu", { exact: true }).boundingBox();
    await page.mouse.move(from.x + from.width / 2, from.y + 20);
    await page.mouse.down();
    await page.mouse.move(from.x + from.width / 2 + 10, from.y + 20, { steps: 3 });
    await page.mouse.move(thursday.x + thursday.width / 2, from.y + 20, { steps: 8 });
    await page.mouse.up();
    const reschedule = page.getByRole("alertdialog", { name: "Reschedule appointment?" });
    await expect(reschedule).toContainText(`Move "${TITLE}" to Thursday,`);
    await expect(reschedule).toContainText("at 10:00 AM?");
    await reschedule.getByRole("button", { name: "Reschedule" }).click();
    await expect(reschedule).toBeHidden();
    await expect
      .poll(async () => (await api("GET", `/appointments/${stored.id}`)).startTime)
      .toBe(new Date(instantOf(thu, "10:00", zone)).toISOString());

    // The member has the team call then: their badge says so; the owner's own time does not.
    await page.getByRole("button", { name: `${TITLE}, 10:00 AM – 11:00 AM` }).click();
    const editing = page.getByRole("dialog", { name: "Edit appointment" });
    await expect(editing.getByRole("textbox", { name: "Title" })).toHaveValue(TITLE);
    await editing.getByRole("combobox", { name: "Advisors" }).click();
    await page.getByRole("option", { name: owner.displayName || "Unknown" }).click();
    await page.getByRole("option", { name: member.displayName || "Unknown" }).click();
    await page.keyboard.press("Escape");
    const advisors = editing.getByRole("list", { name: "Chosen advisors" });
    const memberRow = advisors.getByRole("listitem").filter({ hasText: member.displayName });
    await expect(memberRow.getByText("Busy", { exact: true })).toBeVisible();
    await expect(memberRow).toContainText("Team call: 10:30 AM - 11:30 AM");
    await expect(advisors.getByRole("listitem").filter({ hasText: owner.displayName }).getByText("Busy")).toHaveCount(
      0,
    );
    await expect(editing.getByText("1 participant has a conflict")).toBeVisible();
    await editing.getByRole("button", { name: "Save" }).click();
    await expect(page.getByText("Appointment updated.")).toBeVisible();
    const saved = await api("GET", `/appointments/${stored.id}`);
    expect(saved.participants.map((p) => p.workspaceUserId ?? p.contactId).sort()).toEqual(
      [contactId, owner.id, member.id].sort(),
    );
    expect(saved.metadata).toEqual({ answers: { bike: "Gravel, 54 cm" } });

    // Cancelled: still there, struck through.
    await page.getByRole("button", { name: `${TITLE}, 10:00 AM – 11:00 AM` }).click();
    await page
      .getByRole("dialog", { name: "Edit appointment" })
      .getByRole("button", { name: "Cancel Appointment" })
      .click();
    const ask = page.getByRole("alertdialog", { name: "Cancel appointment?" });
    await expect(ask).toContainText("This will mark the appointment as cancelled.");
    await ask.getByRole("button", { name: "Cancel Appointment" }).click();
    await expect(page.getByText("Appointment cancelled.")).toBeVisible();
    const cancelled = page.getByRole("button", { name: `${TITLE}, 10:00 AM – 11:00 AM, cancelled` });
    await expect(cancelled).toBeVisible();
    const struck = await cancelled.evaluate((el) =>
      [el, ...el.querySelectorAll("*")].some((n) => getComputedStyle(n).textDecorationLine.includes("line-through")),
    );
    expect(struck).toBe(true);

    // From its row on the contact's page, the detail panel.
    await page.goto(`/contacts/${contactId}`);
    await page.getByRole("link", { name: new RegExp(TITLE) }).click();
    const detail = page.getByRole("complementary", { name: "Detail panel" });
    await expect(detail.getByText(TITLE, { exact: true })).toBeVisible();
    await expect(detail.getByText("cancelled", { exact: true })).toBeVisible();
    await expect(detail.getByText("Gravel, 54 cm")).toBeVisible();
    await expect(detail.getByRole("link", { name: "Rowan Velo" })).toBeVisible();
    await expect(detail.getByRole("button", { name: "Cancel appointment" })).toHaveCount(0);
  } finally {
    for (const id of made.appointments) await service.request("DELETE", `/appointments/${id}`, { cookie });
    for (const id of made.contacts) if (id) await service.request("DELETE", `/contacts/${id}`, { cookie });
    for (const id of made.types) await service.request("DELETE", `/appointments/types/${id}`, { cookie });
  }
});
