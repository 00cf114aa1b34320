import { expect, signInWithCookie, test } from "./fixtures.mjs";

// The public booking page against the real service: a visitor with no account books the demo's
// "Initial consultation", and its advisor (the demo owner) sees it arrive in the calendar that is
// open and in their notifications. One booking adds one appointment to the shared demo workspace.

const LINK = "/book/demo-workspace/initial-consultation";
const MONTHS = [
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
];

/** "Tuesday, March 3, 2026" as "2026-03-03". */
function isoDate(longDate) {
  const [, month, day, year] = /^\w+, (\w+) (\d+), (\d{4})$/.exec(longDate);
  return `${year}-${String(MONTHS.indexOf(month) + 1).padStart(2, "0")}-${day.padStart(2, "0")}`;
}

test("a visitor books a slot on the public page; it appears in the advisor's open calendar and notifications", async ({
  browser,
  context,
  page,
  service,
}) => {
  const offer = await service.request("GET", `/public/booking${LINK.slice(5)}`);
  expect(offer.status).toBe(200);
  const zone = offer.body.workspace.timeZone;

  // The visitor's browser once signed in here: the page must still ask for no session and open no store.
  const visitorContext = await browser.newContext({ baseURL: service.appUrl, timezoneId: zone });
  await visitorContext.addInitScript(() => localStorage.setItem("tessarind:session-likely", "1"));
  const visitor = await visitorContext.newPage();
  const asked = [];
  visitor.on("request", (request) => asked.push(new URL(request.url()).pathname));
  const workers = [];
  visitor.on("worker", (worker) => workers.push(worker.url()));

  await visitor.goto(LINK);
  await expect(visitor.getByRole("heading", { name: "Initial consultation", level: 1 })).toBeVisible();
  await expect(visitor.getByText("45 min")).toBeVisible();
  await expect(visitor.getByRole("navigation"), "no sidebar").toHaveCount(0);
  const dayHeading = visitor.getByRole("heading", { level: 3 });
  await expect(dayHeading).toHaveText(/^\w+, \w+ \d+, \d{4}$/);
  const longDate = await dayHeading.innerText();
  const date = isoDate(longDate);

  // The advisor watches that week before the booking is made.
  await signInWithCookie(context, service, "demo@example.com");
  const weekRead = page.waitForResponse((r) => new URL(r.url()).pathname === "/appointments" && r.ok());
  await page.goto(`/schedules?view=week&date=${date}`);
  await weekRead;
  const suffix = Math.random()
    .toString(36)
    .replace(/[^a-z]/g, "")
    .slice(0, 6);
  const title = `Initial consultation — Grace Hopper${suffix}`;
  const chip = page.getByRole("button", { name: new RegExp(`^${title}, `) });
  await expect(chip).toHaveCount(0);
  // Live news comes through the mirror, which first opens and catches up.
  await expect(page.getByRole("status", { name: "Sync" })).toContainText("Up to date", { timeout: 30_000 });

  const times = visitor.getByRole("list", { name: "Available times" }).getByRole("button");
  await expect(times.first()).toBeVisible();
  await times.first().click();
  await visitor.getByRole("button", { name: "Book" }).click();
  await expect(visitor.getByLabel("Email *")).toHaveAccessibleDescription("Enter a valid email address.");
  await visitor.getByLabel("First name *").fill("Grace");
  await visitor.getByLabel("Last name *").fill(`Hopper${suffix}`);
  await visitor.getByLabel("Email *").fill(`grace.${suffix}@example.com`);
  // The demo type asks one required question, a choice.
  await expect(visitor.getByText("Answer this question.")).toBeVisible();
  await visitor.getByRole("combobox", { name: "Reason for visit *" }).click();
  await visitor.getByRole("option").first().click();
  const posted = visitor.waitForResponse(
    (r) => r.request().method() === "POST" && r.url().includes("/public/booking/"),
  );
  await visitor.getByRole("button", { name: "Book" }).click();
  const booking = await (await posted).json();
  expect(booking.title).toBe(title);

  const confirmation = visitor.getByRole("status");
  await expect(confirmation.getByRole("heading", { name: "This meeting is scheduled" })).toBeVisible();
  await expect(confirmation).toContainText(title);
  await expect(confirmation).toContainText(longDate);
  const shownStart = new Intl.DateTimeFormat("en-US", {
    timeZone: zone,
    hour: "numeric",
    minute: "2-digit",
    hourCycle: "h12",
  })
    .format(new Date(booking.appointment.startTime))
    .replace(/\s/g, " ");
  await expect(confirmation).toContainText(shownStart);

  expect(
    asked.filter((p) => p.startsWith("/auth") || p.startsWith("/sync")),
    "no session or sync requests",
  ).toEqual([]);
  expect(workers, "no local store").toEqual([]);
  await visitorContext.close();

  // Live in the open calendar, then in the advisor's notifications.
  await expect(chip).toBeVisible({ timeout: 15_000 });
  await page
    .getByRole("navigation")
    .getByRole("button", { name: /^Notifications/ })
    .click();
  const popover = page.getByRole("dialog", { name: "Notifications" });
  await expect(
    popover.getByRole("listitem").filter({ hasText: "New appointment booked" }).filter({ hasText: title }),
  ).toBeVisible();
});
