import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "../support/service.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let svc, demo, member, operator;
before(async () => {
  svc = await startService({ apiPort: 14381, appPort: 14281 });
  demo = await svc.signIn("demo@example.com");
  member = await svc.signIn("member@example.com");
  operator = await svc.signIn("operator@example.com");
  const created = await svc.request("POST", "/auth/organization/create", {
    cookie: operator,
    body: { name: "Operator Lab", slug: "operator-lab-channels" },
  });
  await svc.request("POST", "/auth/organization/set-active", {
    cookie: operator,
    body: { organizationId: created.body.id },
  });
});
after(() => svc?.stop());

const call = (method, path, cookie = demo, body) => svc.request(method, path, { cookie, body });
const offers = async (query, cookie = demo) => {
  const res = await call("GET", `/channels/phone/numbers/available${query}`, cookie);
  assert.equal(res.status, 200, JSON.stringify(res.body));
  return res.body;
};

test("offers match the search and refuse malformed ones", async () => {
  const found = await offers("?country=CA&areaCode=604&limit=10");
  assert.equal(found.length, 10);
  for (const o of found) {
    assert.match(o.phoneNumber, /^\+1604[2-9]\d{6}$/);
    assert.match(o.friendlyName, /^\(604\) \d{3}-\d{4}$/);
    assert.equal(o.locality, "Vancouver, BC");
    assert.equal(typeof o.capabilities.sms, "boolean");
  }
  assert.ok((await offers("?contains=4242&limit=5")).every((o) => o.phoneNumber.slice(2).includes("4242")));
  assert.deepEqual(await offers("?country=US&areaCode=604"), [], "an area code of the other country offers nothing");
  for (const query of ["?areaCode=12", "?areaCode=abc", "?country=GB", "?contains=4x", "?limit=500"]) {
    const res = await call("GET", `/channels/phone/numbers/available${query}`);
    assert.equal(res.status, 400, query);
    assert.ok(res.body.message, query);
  }
});

test("a number has one owner: a purchase of an owned number is refused, even in a race", async () => {
  const [first, second] = await offers("?areaCode=415&limit=2");
  const bought = await call("POST", "/channels/phone/numbers/purchase", demo, { phoneNumber: first.phoneNumber });
  assert.equal(bought.status, 200);
  assert.equal(bought.body.status, "assigned");
  assert.equal(bought.body.friendlyName, first.friendlyName);
  const again = await call("POST", "/channels/phone/numbers/purchase", operator, { phoneNumber: first.phoneNumber });
  assert.equal(again.status, 409);
  assert.equal(again.body.message, "This number is no longer available. Search again and pick another.");

  // Two workspaces buying the same number at once: exactly one gets it.
  const race = await Promise.all([
    call("POST", "/channels/phone/numbers/purchase", demo, { phoneNumber: second.phoneNumber }),
    call("POST", "/channels/phone/numbers/purchase", operator, { phoneNumber: second.phoneNumber }),
  ]);
  assert.deepEqual(race.map((r) => r.status).sort(), [200, 409]);
  const owners = [];
  for (const cookie of [demo, operator]) {
    const numbers = (await call("GET", "/channels/phone/numbers", cookie)).body;
    if (numbers.some((n) => n.phoneNumber === second.phoneNumber)) owners.push(cookie);
  }
  assert.equal(owners.length, 1);

  // Neither owned number is offered again, however narrow the search.
  for (const number of [first.phoneNumber, second.phoneNumber]) {
    const narrow = await offers(`?areaCode=415&contains=${number.slice(5)}&limit=50`);
    assert.ok(!narrow.some((o) => o.phoneNumber === number), number);
  }

  const refused = [
    [demo, { phoneNumber: "+14155550123" }, 400],
    [demo, { phoneNumber: "4157650123" }, 400],
    [demo, { phoneNumber: "+19995550123" }, 400],
    [demo, {}, 400],
    [member, { phoneNumber: "+14157650123" }, 403],
  ];
  for (const [cookie, body, status] of refused)
    assert.equal(
      (await call("POST", "/channels/phone/numbers/purchase", cookie, body)).status,
      status,
      JSON.stringify(body),
    );
});

test("reservation and archiving follow where a number is used", async () => {
  const numbers = (await call("GET", "/channels/phone/numbers")).body;
  const mainLine = numbers.find((n) => n.phoneNumber === "+15125550100");
  assert.equal(mainLine.usage.inboxReceiver.inboxName, "Front Desk");
  assert.equal(mainLine.usage.outboundSender, null);
  for (const action of ["toggle-appointment-reminder", "archive"])
    assert.equal((await call("POST", `/channels/phone/numbers/${mainLine.id}/${action}`)).status, 409, action);

  const reminders = numbers.find((n) => n.reservedForAppointmentReminders);
  const off = await call("POST", `/channels/phone/numbers/${reminders.id}/toggle-appointment-reminder`);
  assert.equal(off.status, 200);
  assert.equal(off.body.reservedForAppointmentReminders, false);
  const on = await call("POST", `/channels/phone/numbers/${reminders.id}/toggle-appointment-reminder`);
  assert.equal(on.body.reservedForAppointmentReminders, true);

  const archived = await call("POST", `/channels/phone/numbers/${reminders.id}/archive`);
  assert.equal(archived.status, 200);
  assert.equal(archived.body.status, "archiving");
  assert.ok(archived.body.archivingStartedAt);
  assert.equal((await call("POST", `/channels/phone/numbers/${reminders.id}/archive`)).status, 409);
  const listed = (await call("GET", "/channels/phone/numbers")).body.find((n) => n.id === reminders.id);
  assert.equal(listed.status, "archiving", "an archiving number is still the workspace's");
  const back = await call("POST", `/channels/phone/numbers/${reminders.id}/unarchive`);
  assert.equal(back.body.status, "assigned");
  assert.equal(back.body.archivingStartedAt, null);
  assert.equal((await call("POST", `/channels/phone/numbers/${reminders.id}/archive`, member)).status, 403);
  assert.equal((await call("POST", `/channels/phone/numbers/${reminders.id}/archive`, operator)).status, 404);
});

test("a domain is added with its records, checked, and seen verified once they propagate", async () => {
  const added = await call("POST", "/channels/email/domains", demo, { domain: "  Shop-Example.COM " });
  assert.equal(added.status, 200);
  const domain = added.body;
  assert.equal(domain.domain, "shop-example.com");
  assert.equal(domain.status, "pending");
  assert.equal(domain.dkimTokens.length, 3);
  assert.ok(domain.dkimTokens.every((t) => t.name.endsWith("._domainkey.shop-example.com")));
  assert.deepEqual(
    domain.mailFromRecords.map((r) => r.type),
    ["MX", "TXT"],
  );
  assert.equal(domain.inboundMxRecord.name, "shop-example.com");
  assert.deepEqual(domain.usage, { outboundSenders: { count: 0, items: [] } });

  for (const [body, status] of [
    [{ domain: "shop-example.com" }, 409],
    [{ domain: "-shop.example.com" }, 400],
    [{ domain: "localhost" }, 400],
    [{ domain: "shop.com; rm -rf /" }, 400],
    [{ domain: "x.example.com", extra: 1 }, 400],
  ])
    assert.equal((await call("POST", "/channels/email/domains", demo, body)).status, status, JSON.stringify(body));
  assert.equal(
    (await call("POST", "/channels/email/domains", demo, { domain: "bad-.example.com" })).body.message,
    "Enter a valid domain (e.g. example.com)",
  );

  const early = await call("POST", `/channels/email/domains/${domain.id}/verify`);
  assert.equal(early.status, 200);
  assert.equal(early.body.status, "pending", "records are not seen at once");
  assert.ok(early.body.lastCheckedAt);

  // The service looks again by itself once the records are due.
  const deadline = Date.now() + 20_000;
  let current;
  for (;;) {
    current = (await call("GET", "/channels/email/domains")).body.find((d) => d.id === domain.id);
    if (current.mailFromStatus === "success" || Date.now() > deadline) break;
    await sleep(500);
  }
  assert.equal(current.status, "verified");
  assert.equal(current.dkimStatus, "success");
  assert.equal(current.mailFromStatus, "success");
  assert.ok(current.verifiedAt);

  const elsewhere = await call("POST", "/channels/email/domains", operator, { domain: "shop-example.com" });
  assert.equal(elsewhere.status, 409, "a domain another workspace proved is not offered to a second");

  const archiving = await call("POST", `/channels/email/domains/${domain.id}/archive`);
  assert.equal(archiving.body.status, "archiving");
  assert.equal((await call("POST", `/channels/email/domains/${domain.id}/verify`)).status, 409);
  const back = await call("POST", `/channels/email/domains/${domain.id}/unarchive`);
  assert.equal(back.body.status, "verified");
  assert.equal((await call("POST", `/channels/email/domains/${domain.id}/unarchive`)).status, 409);

  const failing = await call("POST", "/channels/email/domains", demo, { domain: "shop.invalid" });
  const checked = await call("POST", `/channels/email/domains/${failing.body.id}/verify`);
  assert.equal(checked.body.status, "failed");
});

test("the address check says where an address is used", async () => {
  const check = async (address) =>
    (await call("GET", `/channels/check-email?emailAddress=${encodeURIComponent(address)}`)).body;
  assert.deepEqual(await check("Hello@Demo-Workspace.example"), { available: false, usedBy: "inbox" });
  assert.deepEqual(await check("sales@demo-workspace.example"), { available: true, usedBy: null });
  assert.equal((await call("GET", "/channels/check-email?emailAddress=nope")).status, 400);
  assert.equal((await call("GET", "/channels/check-email")).status, 400);
});

test("the block list keeps one entry per address and workspace", async () => {
  const block = (body, cookie = demo) => call("POST", "/channels/suppressions", cookie, body);
  const made = await block({ channelType: "email", identifier: " Pat@Example.com ", reason: "manual" });
  assert.equal(made.status, 200);
  assert.equal(made.body.identifier, "pat@example.com");
  assert.equal((await block({ channelType: "email", identifier: "pat@EXAMPLE.com", reason: "manual" })).status, 409);
  assert.equal((await block({ channelType: "phone", identifier: "+1 (415) 765-0123", reason: "manual" })).status, 200);
  for (const body of [
    { channelType: "email", identifier: "not-an-address", reason: "manual" },
    { channelType: "phone", identifier: "call me", reason: "manual" },
    { channelType: "fax", identifier: "+14157650123", reason: "manual" },
    { channelType: "email", identifier: "x@example.com", reason: "because" },
    { channelType: "email", identifier: "   ", reason: "manual" },
  ])
    assert.equal((await block(body)).status, 400, JSON.stringify(body));
  assert.equal(
    (await block({ channelType: "email", identifier: "pat@example.com", reason: "manual" }, operator)).status,
    200,
  );

  const mine = (await call("GET", "/channels/suppressions")).body;
  assert.ok(mine.some((s) => s.identifier === "+14157650123" && s.channelType === "phone"));
  const searched = (await call("GET", "/channels/suppressions?search=PAT")).body;
  assert.deepEqual(
    searched.map((s) => s.identifier),
    ["pat@example.com"],
  );
  assert.equal((await call("DELETE", `/channels/suppressions/${made.body.id}`, operator)).status, 404);
  assert.equal((await call("DELETE", `/channels/suppressions/${made.body.id}`)).status, 200);
  assert.equal((await call("DELETE", `/channels/suppressions/${made.body.id}`)).status, 404);
  assert.ok(
    (await call("GET", "/channels/suppressions", operator)).body.some((s) => s.identifier === "pat@example.com"),
  );
});

test("the contact limit takes whole numbers from 1 to 100 and the listed periods", async () => {
  const save = (data) => call("PATCH", "/workspace/preferences/defaults", demo, { data });
  for (const data of [{ globalContactLimit: 0 }, { globalContactLimit: 101 }, { globalContactLimit: "5" }])
    assert.equal((await save(data)).status, 400, JSON.stringify(data));
  assert.equal((await save({ globalContactLimitFrequency: "hourly" })).status, 400);
  assert.equal((await save({ globalContactLimitEnabled: "yes" })).status, 400);
  const saved = await save({
    globalContactLimitEnabled: true,
    globalContactLimit: 100,
    globalContactLimitFrequency: "week",
  });
  assert.equal(saved.status, 200);
  assert.equal(saved.body.data.globalContactLimit, 100);
});
