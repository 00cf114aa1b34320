import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "../support/service.mjs";

let svc, demo, owner, staff, type;
const page = "/public/booking/demo-workspace/booking-test";
before(async () => {
  svc = await startService({ apiPort: 14473, appPort: 14273 });
  demo = await svc.signIn("demo@example.com");
  const users = (await ok("GET", "/workspace/users")).filter((u) => u.status === "active");
  owner = users.find((u) => u.email === "demo@example.com");
  staff = users.find((u) => u.email === "member@example.com");
  type = await ok("POST", "/appointments/types", {
    title: "Booking test",
    slug: "booking-test",
    duration: 30,
    color: "blue",
    advisorWorkspaceUserIds: [owner.id],
  });
  await ok("PATCH", `/appointments/types/${type.id}`, { minimumNotice: 60, maxAdvanceDays: 60, bufferBefore: 15 });
  await ok("PUT", `/appointments/availability/rules/${type.id}`, {
    rules: [{ days: [0, 1, 2, 3, 4, 5, 6], startTime: "08:00", endTime: "20:00" }],
  });
  await ok("PUT", `/appointments/types/${type.id}/questions`, {
    questions: [
      { identifier: "reason", label: "Reason", inputType: "text", required: true },
      { identifier: "hidden", label: "Hidden", inputType: "text", enabled: false },
      { identifier: "email_copy", label: "Copy to", inputType: "email" },
    ],
  });
});
after(() => svc?.stop());

const call = (method, path, cookie = demo, body) => svc.request(method, path, { cookie, body });
const ok = async (method, path, body, cookie = demo) => {
  const res = await call(method, path, cookie, body);
  assert.equal(res.status, 200, `${method} ${path}: ${JSON.stringify(res.body)}`);
  return res.body;
};
// Every booking made from this address, for the rate limit's test.
let bookings = 0;
const bookAt = async (path, body) => {
  const res = await svc.request("POST", path, { body });
  if (res.status === 200) bookings++;
  return res;
};
const book = (body) => bookAt(page, body);
const day = 24 * 3600 * 1000;
const halfHour = 30 * 60 * 1000;
// A slot of the test type: on the half hour, in its 08:00–20:00 Chicago window, days ahead.
function slot(daysAhead, hour = 15) {
  const d = new Date(Date.now() + daysAhead * day);
  const chicagoDate = d.toLocaleDateString("en-CA", { timeZone: "America/Chicago" });
  for (const offset of ["-05:00", "-06:00"]) {
    const at = new Date(`${chicagoDate}T${String(hour).padStart(2, "0")}:00:00${offset}`);
    const back = at.toLocaleString("en-US", { timeZone: "America/Chicago", hour: "numeric", hour12: false });
    if (Number(back) === hour) return at.toISOString();
  }
  throw new Error("no slot");
}
const visitor = (over = {}) => ({
  startTime: slot(40),
  timeZone: "Europe/Paris",
  firstName: "Ines",
  lastName: "Moreau",
  email: "ines.moreau@example.org",
  answers: { reason: "Shoulder pain", hidden: "dropped", email_copy: "Ines@Example.ORG" },
  ...over,
});

test("the page shows the type, its enabled questions in order, its rules and anonymous busy time", async () => {
  const res = await svc.request("GET", page);
  assert.equal(res.status, 200);
  const shown = res.body;
  assert.equal(shown.workspace.name, "Demo Workspace");
  assert.equal(shown.workspace.timeZone, "America/Chicago");
  assert.equal(shown.type.title, "Booking test");
  assert.equal(shown.type.duration, 30);
  assert.equal(shown.type.bufferBefore, 15);
  assert.equal(shown.type.minimumNotice, 60);
  assert.deepEqual(
    shown.questions.map((q) => q.identifier),
    ["reason", "email_copy"],
  );
  assert.deepEqual(shown.availabilityRules, [{ days: [0, 1, 2, 3, 4, 5, 6], startTime: "08:00", endTime: "20:00" }]);
  assert.equal(shown.advisors.length, 1);
  const text = JSON.stringify(shown);
  for (const secret of [owner.id, owner.email, owner.displayName, type.id]) assert.ok(!text.includes(secret), secret);

  for (const path of ["/public/booking/no-such-workspace/booking-test", "/public/booking/demo-workspace/nope"])
    assert.equal((await svc.request("GET", path)).status, 404, path);
  const archived = await ok("POST", "/appointments/types", {
    title: "Old",
    slug: "old-booking",
    duration: 30,
    advisorWorkspaceUserIds: [owner.id],
  });
  await ok("DELETE", `/appointments/types/${archived.id}`);
  assert.equal((await svc.request("GET", "/public/booking/demo-workspace/old-booking")).status, 404);
  assert.equal((await book({ ...visitor() })).status, 200, "the test type itself books");
});

test("a slot books once: the advisor is told, the calendar has it, and the same slot again is refused", async () => {
  const startTime = slot(41);
  const res = await book(visitor({ startTime, email: "sam.okafor@example.org", firstName: "Sam", lastName: "Okafor" }));
  assert.equal(res.status, 200, JSON.stringify(res.body));
  assert.equal(res.body.title, "Booking test — Sam Okafor");
  assert.equal(res.body.appointment.startTime, startTime);
  assert.equal(new Date(res.body.appointment.endTime) - new Date(startTime), halfHour);

  const apt = await ok("GET", `/appointments/${res.body.appointment.id}`);
  assert.equal(apt.appointmentTypeId, type.id);
  assert.deepEqual(apt.metadata.answers, { reason: "Shoulder pain", email_copy: "ines@example.org" });
  assert.equal(apt.metadata.bookingTimeZone, "Europe/Paris");
  const organizer = apt.participants.find((p) => p.role === "organizer");
  const guest = apt.participants.find((p) => p.role === "attendee");
  assert.equal(organizer.workspaceUserId, owner.id);
  assert.equal(guest.contactName, "Sam Okafor");
  const notices = (await ok("GET", "/notifications")).items.filter((n) => n.relatedEntityId === apt.id);
  assert.equal(notices.length, 1);
  assert.equal(notices[0].type, "appointment_booked");

  // Taken, and the buffer before a booking keeps the next half hour too.
  for (const at of [startTime, new Date(new Date(startTime).getTime() + halfHour).toISOString()]) {
    const again = await book(visitor({ startTime: at, email: "late@example.org" }));
    assert.equal(again.status, 409, at);
    assert.equal(
      again.body.message ?? again.body.error,
      "This time is no longer available. Please choose another time.",
    );
  }
  const shown = (await svc.request("GET", page)).body;
  assert.ok(shown.advisors[0].busy.some((b) => b.start === startTime));
  // A booking sent again because its answer was lost gets that answer, not a refusal.
  const retried = visitor({ startTime: slot(41, 17), email: "retry@example.org" });
  const headers = { "Idempotency-Key": "booking-retry-1" };
  const once = await svc.request("POST", page, { body: retried, headers });
  const twice = await svc.request("POST", page, { body: retried, headers });
  bookings++;
  assert.equal(once.status, 200);
  assert.deepEqual(twice.body, once.body);
  // A member's own meeting makes the advisor busy just the same.
  const meeting = await ok("POST", "/appointments", {
    title: "Team huddle",
    startTime: slot(42),
    endTime: new Date(new Date(slot(42)).getTime() + halfHour).toISOString(),
    participants: [{ role: "organizer", workspaceUserId: owner.id }],
  });
  assert.equal((await book(visitor({ startTime: slot(42) }))).status, 409);
  await ok("PATCH", `/appointments/${meeting.id}`, { status: "cancelled" });
  assert.equal((await book(visitor({ startTime: slot(42), email: "freed@example.org" }))).status, 200);
});

test("times outside the availability and bad inputs are refused with a reason", async () => {
  const cases = [
    [{ startTime: new Date(new Date(slot(43)).getTime() + 15 * 60 * 1000).toISOString() }, 400, /not available/],
    [{ startTime: slot(43, 7) }, 400, /not available/],
    [{ startTime: slot(43, 20) }, 400, /not available/],
    [{ startTime: new Date(Date.now() + 10 * 60 * 1000).toISOString() }, 400, /too soon/],
    [{ startTime: slot(-1) }, 400, /too soon/],
    [{ startTime: slot(70) }, 400, /too far/],
    [{ startTime: "soon" }, 400, /choose a time/],
    [{ answers: {} }, 400, /^Missing or invalid 'Reason'\.$/],
    [{ answers: { reason: "  " } }, 400, /Missing or invalid 'Reason'/],
    [{ email: "not-an-address" }, 400, /e-mail/],
    [{ phoneNumber: "12" }, 400, /phone/],
    [{ firstName: " " }, 400, /First name/],
    [{ timeZone: "Mars/Olympus" }, 400, /time zone/],
    [{ extra: 1 }, 400, /extra/],
  ];
  for (const [over, status, message] of cases) {
    const res = await book(visitor({ startTime: slot(43), ...over }));
    assert.equal(res.status, status, JSON.stringify(over));
    assert.match(res.body.message ?? res.body.error, message, JSON.stringify(over));
  }
});

test("a returning visitor is matched by e-mail, then by phone; a new one becomes a contact", async () => {
  const first = await book(
    visitor({ startTime: slot(44), email: "rita.kovacs@example.org", phoneNumber: "(312) 555-0199" }),
  );
  assert.equal(first.status, 200, JSON.stringify(first.body));
  const contactOf = async (res) =>
    (await ok("GET", `/appointments/${res.body.appointment.id}`)).participants.find((p) => p.contactId).contactId;
  const contactId = await contactOf(first);
  const contact = await ok("GET", `/contacts/${contactId}`);
  assert.equal(contact.phoneNumber, "+13125550199");
  assert.equal(contact.email, "rita.kovacs@example.org");

  const byEmail = await book(visitor({ startTime: slot(44, 16), email: "rita.kovacs@example.org" }));
  assert.equal(await contactOf(byEmail), contactId);
  const byPhone = await book(
    visitor({ startTime: slot(45), email: "rita@elsewhere.example.org", phoneNumber: "+1 312 555 0199" }),
  );
  assert.equal(await contactOf(byPhone), contactId);
  assert.equal((await ok("GET", `/contacts/${contactId}/appointments`)).length, 3);
});

test("round robin gives each booking to the advisor assigned longest ago", async () => {
  const shared = await ok("POST", "/appointments/types", {
    title: "Shared",
    slug: "shared-booking",
    duration: 30,
    advisorWorkspaceUserIds: [owner.id, staff.id],
  });
  await ok("PATCH", `/appointments/types/${shared.id}`, { assignmentStrategy: "round_robin", minimumNotice: 0 });
  await ok("PUT", `/appointments/availability/rules/${shared.id}`, {
    rules: [{ days: [0, 1, 2, 3, 4, 5, 6], startTime: "08:00", endTime: "20:00" }],
  });
  const advisors = [];
  for (const hour of [9, 10, 11]) {
    const res = await bookAt(
      "/public/booking/demo-workspace/shared-booking",
      visitor({ startTime: slot(46, hour), answers: {} }),
    );
    assert.equal(res.status, 200, JSON.stringify(res.body));
    const apt = await ok("GET", `/appointments/${res.body.appointment.id}`);
    advisors.push(apt.participants.find((p) => p.role === "organizer").workspaceUserId);
  }
  assert.notEqual(advisors[0], advisors[1]);
  assert.equal(advisors[0], advisors[2]);
});

test("the simulator's visitors book free slots through the same path", async () => {
  const workspaceId = (await ok("GET", "/auth/get-session")).session.activeOrganizationId;
  const booked = [];
  for (let i = 0; i < 4; i++) {
    const res = await svc.request("POST", "/dev/simulate", { body: { kind: "booking", workspaceId } });
    assert.equal(res.status, 200, JSON.stringify(res.body));
    booked.push(await ok("GET", `/appointments/${res.body.appointment.id}`));
  }
  for (const a of booked) {
    assert.equal(a.metadata.bookedVia, "booking_page");
    assert.ok(new Date(a.startTime) > Date.now());
    assert.ok(a.participants.some((p) => p.contactId && p.contactName));
  }
  // Nobody is booked twice at once.
  const advisorOf = (a) => a.participants.find((p) => p.role === "organizer").workspaceUserId;
  for (const a of booked)
    for (const b of booked)
      if (a !== b && advisorOf(a) === advisorOf(b))
        assert.ok(a.endTime <= b.startTime || b.endTime <= a.startTime, `${a.startTime} and ${b.startTime}`);
});

// Last: it uses up this address's bookings for the window.
test("one address may book ten times in ten minutes", async () => {
  let res;
  for (let hour = 8; hour < 20; hour++) {
    res = await book(visitor({ startTime: slot(50, hour), email: `many${hour}@example.org` }));
    if (res.status !== 200) break;
  }
  assert.equal(res.status, 429);
  assert.match(res.body.message ?? res.body.error, /Too many bookings/);
  assert.equal(bookings, 10);
});
