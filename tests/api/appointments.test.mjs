import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "../support/service.mjs";

let svc, demo, member, operator;
let owner, staff, contacts, consult, elsewhere;
before(async () => {
  svc = await startService({ apiPort: 14471, appPort: 14271 });
  demo = await svc.signIn("demo@example.com");
  member = await svc.signIn("member@example.com");
  operator = await svc.signIn("operator@example.com");
  const created = await svc.request("POST", "/auth/organization/create", {
    cookie: operator,
    body: { name: "Operator Lab", slug: "operator-lab-appointments" },
  });
  await svc.request("POST", "/auth/organization/set-active", {
    cookie: operator,
    body: { organizationId: created.body.id },
  });
  const users = (await ok("GET", "/workspace/users")).filter((u) => u.status === "active");
  owner = users.find((u) => u.email === "demo@example.com");
  staff = users.find((u) => u.email === "member@example.com");
  // The demo's patients, as the seeded appointments name them.
  const seeded = await ok("GET", `/appointments?${range(-40, 40)}`);
  contacts = [...new Set(seeded.flatMap((a) => a.participants.map((p) => p.contactId)).filter(Boolean))];
  consult = (await ok("GET", "/appointments/types")).find((t) => t.slug === "initial-consultation");
  const [operatorUser] = await ok("GET", "/workspace/users", undefined, operator);
  elsewhere = {
    contact: (await ok("POST", "/contacts", {}, operator)).id,
    member: operatorUser.id,
    type: (
      await ok(
        "POST",
        "/appointments/types",
        { title: "Lab visit", slug: "lab-visit", duration: 30, advisorWorkspaceUserIds: [operatorUser.id] },
        operator,
      )
    ).id,
  };
});
after(() => svc?.stop());

const call = (method, path, cookie = demo, body) => svc.request(method, path, { cookie, body });
const ok = async (method, path, body, cookie = demo) => {
  const res = await call(method, path, cookie, body);
  assert.equal(res.status, 200, `${method} ${path}: ${JSON.stringify(res.body)}`);
  return res.body;
};
const day = 24 * 3600 * 1000;
function range(fromDays, toDays) {
  const now = Date.now();
  return new URLSearchParams({
    rangeStart: new Date(now + fromDays * day).toISOString(),
    rangeEnd: new Date(now + toDays * day).toISOString(),
  }).toString();
}
const meeting = (over = {}) => ({
  title: "Assessment",
  allDay: false,
  description: "",
  location: "Room 2",
  startTime: "2031-02-10T15:00:00.000Z",
  endTime: "2031-02-10T16:00:00.000Z",
  status: "confirmed",
  ...over,
});
const people = (a) =>
  a.participants
    .map((p) => `${p.role}:${p.contactId ?? p.workspaceUserId}:${p.responseStatus}`)
    .sort()
    .join(" ");
const notices = async (cookie, id) =>
  (await ok("GET", "/notifications", undefined, cookie)).items.filter((n) => n.relatedEntityId === id);

test("an appointment is listed over its range with its participants, found by id and on its contact's page, and its member is told", async () => {
  const apt = await ok(
    "POST",
    "/appointments",
    meeting({
      appointmentTypeId: consult.id,
      startTime: "2031-03-01T23:00:00.000Z",
      endTime: "2031-03-02T01:00:00.000Z",
      participants: [
        { role: "attendee", contactId: contacts[0] },
        { role: "organizer", workspaceUserId: staff.id },
      ],
      metadata: { answers: { reason_for_visit: "back_pain" } },
    }),
  );
  assert.equal(apt.participants.length, 2);
  assert.ok(apt.participants.find((p) => p.contactId === contacts[0]).contactName);

  const q = (from, to) => new URLSearchParams({ rangeStart: from, rangeEnd: to }).toString();
  // Crossing midnight: found from either day, not from a range that only touches it.
  for (const [from, to, found] of [
    ["2031-03-01T00:00:00.000Z", "2031-03-01T23:30:00.000Z", true],
    ["2031-03-02T00:30:00.000Z", "2031-03-02T05:00:00.000Z", true],
    ["2031-03-02T01:00:00.000Z", "2031-03-03T00:00:00.000Z", false],
    ["2031-03-01T20:00:00.000Z", "2031-03-01T23:00:00.000Z", false],
  ]) {
    const listed = await ok("GET", `/appointments?${q(from, to)}`);
    assert.equal(
      listed.some((a) => a.id === apt.id),
      found,
      `${from} – ${to}`,
    );
  }
  const one = await ok("GET", `/appointments/${apt.id}`);
  assert.deepEqual(one.metadata, { answers: { reason_for_visit: "back_pain" } });
  assert.ok((await ok("GET", `/contacts/${contacts[0]}/appointments`)).some((a) => a.id === apt.id));
  assert.deepEqual(await ok("GET", `/contacts/${(await ok("POST", "/contacts", {})).id}/appointments`), []);

  // The contact's feed tells of it from its booking on.
  await ok("PATCH", `/appointments/${apt.id}`, { location: "Room 5" });
  const feed = (await ok("GET", `/activities?entityType=contact&entityId=${contacts[0]}`)).items;
  assert.deepEqual(
    feed
      .filter((a) => a.appointmentId === apt.id)
      .map((a) => a.action)
      .sort(),
    ["appointment_scheduled", "appointment_updated"],
  );

  // The member booked for hears of it; the one who booked does not.
  assert.equal((await notices(member, apt.id)).length, 1);
  assert.equal((await notices(demo, apt.id)).length, 0);
  // Another workspace sees none of it.
  assert.equal((await call("GET", `/appointments/${apt.id}`, operator)).status, 404);
  assert.equal((await call("PATCH", `/appointments/${apt.id}`, operator, { status: "cancelled" })).status, 404);
  assert.ok(
    !(await ok("GET", `/appointments?${q("2031-03-01T00:00:00Z", "2031-03-03T00:00:00Z")}`, undefined, operator))
      .length,
  );
});

test("saving the panel keeps the participants it does not manage, their responses and the metadata besides the answers", async () => {
  const apt = await ok(
    "POST",
    "/appointments",
    meeting({
      participants: [
        { role: "attendee", contactId: contacts[0] },
        { role: "attendee", contactId: contacts[1] },
        { role: "organizer", workspaceUserId: owner.id },
      ],
      metadata: { answers: { notes: "old" }, bookedVia: "booking_page" },
    }),
  );
  const second = apt.participants.find((p) => p.contactId === contacts[1]);
  const first = apt.participants.find((p) => p.contactId === contacts[0]);

  // The panel shows the first contact and the organizers, and sends those back changed.
  const saved = await ok(
    "PATCH",
    `/appointments/${apt.id}`,
    meeting({
      title: "Assessment (moved)",
      appointmentTypeId: null,
      participants: [
        { role: "attendee", contactId: contacts[0] },
        { role: "organizer", workspaceUserId: staff.id },
      ],
      metadata: { answers: { notes: "new" } },
    }),
  );
  assert.equal(
    people(saved),
    [
      `attendee:${contacts[0]}:needs_action`,
      `attendee:${contacts[1]}:needs_action`,
      `organizer:${staff.id}:needs_action`,
    ].join(" "),
  );
  assert.equal(saved.participants.find((p) => p.contactId === contacts[0]).id, first.id);
  assert.equal(saved.participants.find((p) => p.contactId === contacts[1]).id, second.id);
  assert.deepEqual(saved.metadata, { answers: { notes: "new" }, bookedVia: "booking_page" });

  // Without answers the panel leaves metadata out: the answers go, the rest stays.
  const cleared = await ok(
    "PATCH",
    `/appointments/${apt.id}`,
    meeting({ participants: [{ role: "attendee", contactId: contacts[0] }] }),
  );
  assert.deepEqual(cleared.metadata, { bookedVia: "booking_page" });
  assert.equal(people(cleared), `attendee:${contacts[0]}:needs_action attendee:${contacts[1]}:needs_action`);

  // Cancelling or a dragged reschedule touches neither.
  await ok("PATCH", `/appointments/${apt.id}`, { status: "cancelled" });
  const moved = await ok("PATCH", `/appointments/${apt.id}`, {
    startTime: "2031-02-11T15:00:00.000Z",
    endTime: "2031-02-11T15:30:00.000Z",
  });
  assert.equal(moved.status, "cancelled");
  assert.equal(moved.participants.length, 2);
  assert.deepEqual(moved.metadata, { bookedVia: "booking_page" });

  // A seeded booking's accepted participants keep their responses when saved as they are.
  const [booked] = (await ok("GET", `/appointments?${range(-3, 10)}`)).filter((a) =>
    a.participants.some((p) => p.responseStatus === "accepted" && p.contactId),
  );
  const before = people(booked);
  const again = await ok(
    "PATCH",
    `/appointments/${booked.id}`,
    meeting({
      title: booked.title,
      startTime: booked.startTime,
      endTime: booked.endTime,
      participants: booked.participants.map((p) =>
        p.contactId ? { role: p.role, contactId: p.contactId } : { role: p.role, workspaceUserId: p.workspaceUserId },
      ),
    }),
  );
  assert.equal(people(again), before);

  await ok("DELETE", `/appointments/${apt.id}`);
  assert.equal((await call("GET", `/appointments/${apt.id}`)).status, 404);
});

test("busy blocks cover whole days in the workspace zone and leave out cancelled and excluded appointments", async () => {
  // The demo workspace keeps Chicago time: 23:30 there is 05:30 UTC the next day.
  const late = await ok(
    "POST",
    "/appointments",
    meeting({
      title: "Late call",
      startTime: "2031-05-06T04:30:00.000Z",
      endTime: "2031-05-06T04:45:00.000Z",
      participants: [{ role: "organizer", workspaceUserId: staff.id }],
    }),
  );
  const nextMorning = await ok(
    "POST",
    "/appointments",
    meeting({
      title: "Early call",
      startTime: "2031-05-06T05:30:00.000Z",
      endTime: "2031-05-06T06:00:00.000Z",
      participants: [{ role: "organizer", workspaceUserId: staff.id }],
    }),
  );
  const cancelled = await ok(
    "POST",
    "/appointments",
    meeting({
      title: "Called off",
      status: "cancelled",
      startTime: "2031-05-05T15:00:00.000Z",
      endTime: "2031-05-05T16:00:00.000Z",
      participants: [{ role: "organizer", workspaceUserId: staff.id }],
    }),
  );
  const blocks = async (query) => {
    const res = await ok(
      "GET",
      `/appointments/availability/busy-blocks?${new URLSearchParams({ workspaceUserIds: `${staff.id},${owner.id}`, ...query })}`,
    );
    return Object.fromEntries(res.busyBlocks.map((b) => [b.workspaceUserId, b.blocks.map((x) => x.title)]));
  };
  for (const [rangeStart, rangeEnd] of [
    ["2031-05-05", "2031-05-05"],
    ["2031-05-05T12:00:00Z", "2031-05-05T12:00:00Z"],
  ]) {
    const got = await blocks({ rangeStart, rangeEnd });
    assert.deepEqual(got, { [staff.id]: ["Late call"], [owner.id]: [] }, rangeStart);
  }
  assert.deepEqual((await blocks({ rangeStart: "2031-05-05", rangeEnd: "2031-05-06" }))[staff.id], [
    "Late call",
    "Early call",
  ]);
  // The appointment being edited never conflicts with itself.
  assert.deepEqual(
    (await blocks({ rangeStart: "2031-05-05", rangeEnd: "2031-05-05", excludeAppointmentId: late.id }))[staff.id],
    [],
  );
  const one = await ok(
    "GET",
    `/appointments/availability/busy-blocks?rangeStart=2031-05-05&rangeEnd=2031-05-05&workspaceUserIds=${staff.id}`,
  );
  assert.deepEqual(one.busyBlocks[0].blocks[0], {
    appointmentId: late.id,
    start: late.startTime,
    end: late.endTime,
    title: "Late call",
  });
  assert.equal(
    (await call("GET", `/appointments/availability/busy-blocks?rangeStart=2031-05-06&rangeEnd=2031-05-05`)).status,
    400,
  );
  for (const a of [late, nextMorning, cancelled]) await ok("DELETE", `/appointments/${a.id}`);
});

test("bad times, unknown types and people of another workspace are refused with a reason", async () => {
  const cases = [
    [{ endTime: "2031-02-10T15:00:00.000Z" }, /end time must be after the start/],
    [{ endTime: "2031-02-10T14:00:00.000Z" }, /end time must be after the start/],
    [{ startTime: "next tuesday" }, /start time/],
    [{ startTime: "2031-02-10T15:00:00" }, /start time/],
    [{ title: "   " }, /Title is required/],
    [{ status: "maybe" }, /status/],
    [{ appointmentTypeId: "apt_type_unknown" }, /Unknown appointment type/],
    [{ appointmentTypeId: elsewhere.type }, /Unknown appointment type/],
    [{ participants: [{ role: "attendee", contactId: elsewhere.contact }] }, /contact/],
    [{ participants: [{ role: "organizer", workspaceUserId: elsewhere.member }] }, /members of this workspace/],
    [{ participants: [{ role: "host", workspaceUserId: owner.id }] }, /role/],
    [{ participants: [{ role: "attendee" }] }, /either a contact or a member/],
  ];
  const apt = await ok("POST", "/appointments", meeting());
  for (const [over, message] of cases) {
    const created = await call("POST", "/appointments", demo, meeting(over));
    assert.equal(created.status, 400, JSON.stringify(over));
    assert.match(created.body.message ?? created.body.error, message, JSON.stringify(over));
    const updated = await call("PATCH", `/appointments/${apt.id}`, demo, over);
    assert.equal(updated.status, 400, `update ${JSON.stringify(over)}`);
  }
  // A reschedule is checked against the stored other end.
  const early = await call("PATCH", `/appointments/${apt.id}`, demo, { startTime: "2031-02-10T17:00:00.000Z" });
  assert.equal(early.status, 400);
  assert.equal((await ok("GET", `/appointments/${apt.id}`)).startTime, "2031-02-10T15:00:00.000Z");
  await ok("DELETE", `/appointments/${apt.id}`);
});

test("the demo's calendar fills a month around today with every kind of appointment", async () => {
  const month = await ok("GET", `/appointments?${range(-15, 17)}`);
  assert.ok(month.length >= 60, `${month.length} appointments`);
  const via = (source) => month.filter((a) => a.metadata?.bookedVia === source).length;
  assert.ok(
    via("booking_page") >= 10 && via("agent") >= 5,
    `${via("booking_page")} booked, ${via("agent")} by the agent`,
  );
  assert.ok(month.filter((a) => a.status === "cancelled").length >= 3);
  assert.ok(month.filter((a) => a.allDay).length >= 3);
  assert.ok(month.some((a) => !a.allDay && new Date(a.endTime) - new Date(a.startTime) === 2 * 3600 * 1000));
  const chicagoDay = (iso) => new Date(iso).toLocaleDateString("en-CA", { timeZone: "America/Chicago" });
  assert.ok(
    month.some((a) => !a.allDay && chicagoDay(a.startTime) !== chicagoDay(a.endTime)),
    "one runs past midnight",
  );
  const overlapping = month.filter(
    (a) => !a.allDay && month.some((b) => b !== a && !b.allDay && a.startTime < b.endTime && b.startTime < a.endTime),
  );
  assert.ok(overlapping.length >= 4);
  // Every one names its members, and the patients' ones their patient.
  for (const a of month)
    assert.ok(
      a.participants.some((p) => p.workspaceUserId),
      a.title,
    );
  const days = new Set(month.map((a) => chicagoDay(a.startTime)));
  assert.ok(days.size >= 24, `${days.size} days`);
});
