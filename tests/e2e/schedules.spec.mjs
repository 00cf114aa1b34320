import { expect, signInWithCookie, test } from "./fixtures.mjs";

// The schedules calendar against the real service: appointments made through the API are drawn in
// the workspace zone, moved by dragging after the confirmation, and found again after a reload.
// Dates far from the demo's month keep the views to the appointments a test makes; each test
// deletes what it made.

const sessions = new WeakMap();
async function ownerCookie(service) {
  if (!sessions.has(service)) sessions.set(service, await service.signIn("demo@example.com"));
  return sessions.get(service);
}
async function api(service, method, path, body) {
  const res = await service.request(method, path, { cookie: await ownerCookie(service), body });
  expect(res.status, `${method} ${path}: ${JSON.stringify(res.body)}`).toBe(200);
  return res.body;
}

/** The instant of a wall time in the workspace's zone. */
async function zoned(page, zone, wall) {
  return page.evaluate(
    ([tz, text]) => {
      const guess = Date.parse(`${text}Z`);
      const parts = Object.fromEntries(
        new Intl.DateTimeFormat("en-US", {
          timeZone: tz,
          hourCycle: "h23",
          year: "numeric",
          month: "2-digit",
          day: "2-digit",
          hour: "2-digit",
          minute: "2-digit",
        })
          .formatToParts(new Date(guess))
          .map((p) => [p.type, p.value]),
      );
      const seen = Date.parse(`${parts.year}-${parts.month}-${parts.day}T${parts.hour}:${parts.minute}:00Z`);
      return new Date(guess - (seen - guess)).toISOString();
    },
    [zone, wall],
  );
}

test.beforeEach(async ({ context, service }) => {
  await signInWithCookie(context, service, "demo@example.com");
});

test("an appointment is drawn in the week and the month, moved to the next day by dragging after the confirmation, and stays there after a reload", async ({
  page,
  service,
}) => {
  const defaults = await api(service, "GET", "/workspace/preferences/defaults");
  const zone = defaults?.data?.timezone ?? "America/Toronto";
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.goto("/schedules?view=week&date=2031-06-11");
  const made = await api(service, "POST", "/appointments", {
    title: "Quarterly review",
    startTime: await zoned(page, zone, "2031-06-11T10:00:00"),
    endTime: await zoned(page, zone, "2031-06-11T11:00:00"),
    status: "confirmed",
  });
  try {
    await page.reload();
    const block = page.getByRole("button", { name: "Quarterly review, 10:00 AM – 11:00 AM" });
    await expect(block).toBeVisible();

    // One column to the right and an hour down.
    const box = await block.boundingBox();
    await page.mouse.move(box.x + 10, box.y + 20);
    await page.mouse.down();
    await page.mouse.move(box.x + 20, box.y + 40, { steps: 3 });
    await page.mouse.move(box.x + 10 + box.width, box.y + 80, { steps: 5 });
    await page.mouse.up();
    const dialog = page.getByRole("alertdialog", { name: "Reschedule appointment?" });
    await expect(dialog).toContainText('Move "Quarterly review" to Thursday, Jun 12 at 11:00 AM?');
    await dialog.getByRole("button", { name: "Reschedule" }).click();
    await expect(page.getByRole("button", { name: "Quarterly review, 11:00 AM – 12:00 PM" })).toBeVisible();

    await page.reload();
    await expect(page.getByRole("button", { name: "Quarterly review, 11:00 AM – 12:00 PM" })).toBeVisible();
    const stored = await api(service, "GET", `/appointments/${made.id}`);
    expect([stored.startTime, stored.endTime].map((t) => new Date(t).toISOString())).toEqual([
      await zoned(page, zone, "2031-06-12T11:00:00"),
      await zoned(page, zone, "2031-06-12T12:00:00"),
    ]);

    // The month lists it on its new day with its start time; a plain drop on its own day sends nothing.
    await page.keyboard.press("m");
    await expect(page).toHaveURL(/view=month/);
    const entry = page.getByRole("button", { name: "Quarterly review, 11:00 AM – 12:00 PM" });
    await expect(entry).toHaveText("11:00 AM Quarterly review");
    const at = await entry.boundingBox();
    await page.mouse.move(at.x + 10, at.y + 5);
    await page.mouse.down();
    await page.mouse.move(at.x + 20, at.y + 5, { steps: 3 });
    await page.mouse.up();
    await expect(page.getByRole("alertdialog")).toHaveCount(0);

    // Cancelled, it stays on the calendar, named as cancelled.
    await api(service, "PATCH", `/appointments/${made.id}`, { status: "cancelled" });
    await page.reload();
    await expect(page.getByRole("button", { name: "Quarterly review, 11:00 AM – 12:00 PM, cancelled" })).toBeVisible();
  } finally {
    await api(service, "DELETE", `/appointments/${made.id}`);
  }
});

test("the Filter menu keeps the appointments of a ticked advisor, in the address too", async ({ page, service }) => {
  const [member] = await api(service, "GET", "/workspace/users");
  const made = [
    await api(service, "POST", "/appointments", {
      title: "With an advisor",
      startTime: "2031-06-11T15:00:00.000Z",
      endTime: "2031-06-11T16:00:00.000Z",
      status: "confirmed",
      participants: [{ role: "organizer", workspaceUserId: member.id }],
    }),
    await api(service, "POST", "/appointments", {
      title: "Without one",
      startTime: "2031-06-12T15:00:00.000Z",
      endTime: "2031-06-12T16:00:00.000Z",
      status: "confirmed",
    }),
  ];
  try {
    await page.goto("/schedules?view=week&date=2031-06-11");
    await expect(page.getByRole("button", { name: /^Without one,/ })).toBeVisible();
    await page.getByRole("button", { name: "Filter" }).click();
    await page.getByRole("menuitemcheckbox", { name: member.displayName || member.email }).click();
    await page.keyboard.press("Escape");
    await expect(page).toHaveURL(new RegExp(`advisorIds=.*${member.id}`));
    await expect(page.getByRole("button", { name: /^With an advisor,/ })).toBeVisible();
    await expect(page.getByRole("button", { name: /^Without one,/ })).toHaveCount(0);
    await page.reload();
    await expect(page.getByRole("button", { name: "Filter (1)" })).toBeVisible();
    await expect(page.getByRole("button", { name: /^Without one,/ })).toHaveCount(0);
  } finally {
    for (const a of made) await api(service, "DELETE", `/appointments/${a.id}`);
  }
});

test("the keys change the view and the date, and create in the address opens a new appointment once and leaves the address", async ({
  page,
}) => {
  await page.goto("/schedules?view=week&date=2031-06-11");
  await expect(page.getByRole("heading", { name: "June 2031" })).toBeVisible();
  await page.keyboard.press("ArrowRight");
  await expect(page).toHaveURL(/date=2031-06-18/);
  await page.keyboard.press("d");
  await expect(page).toHaveURL(/view=day/);
  await page.keyboard.press("ArrowLeft");
  await expect(page).toHaveURL(/date=2031-06-17/);
  await page.keyboard.press("m");
  await page.keyboard.press("ArrowRight");
  await expect(page).toHaveURL(/date=2031-07-17/);
  await expect(page.getByRole("heading", { name: "July 2031" })).toBeVisible();
  await page.keyboard.press("t");
  await expect(page).not.toHaveURL(/2031/);

  await page.goto("/schedules?create=true");
  await expect(page.getByRole("dialog", { name: "New appointment" })).toBeVisible();
  await expect(page).not.toHaveURL(/create/);
});
