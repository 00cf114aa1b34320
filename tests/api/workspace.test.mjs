// Workspace users, roles and preference documents, as any client of the API sees them.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { startService } from "../support/service.mjs";

let service;
const cookies = new Map();
async function as(email) {
  if (!cookies.has(email)) cookies.set(email, await service.signIn(email));
  return cookies.get(email);
}
const call = async (email, method, path, body) => service.request(method, path, { cookie: await as(email), body });

const OWNER = "demo@example.com";
const MEMBER = "member@example.com";

async function members() {
  const res = await call(OWNER, "GET", "/auth/organization/get-full-organization");
  assert.equal(res.status, 200);
  return res.body;
}

before(async () => {
  service = await startService({ demo: true, dev: true, apiPort: 4630, appPort: 4631 });
});
after(async () => {
  await service?.stop();
});

describe("preference documents", () => {
  test("refuse unknown values with a message that names them", async () => {
    const cases = [
      [
        OWNER,
        "/workspace/preferences/defaults",
        { timezone: "Mars/Olympus_Mons" },
        /Unknown time zone "Mars\/Olympus_Mons"/,
      ],
      [OWNER, "/workspace/preferences/defaults", { timezone: "../../etc/passwd" }, /Unknown time zone/],
      [OWNER, "/workspace/preferences/defaults", { dateFormat: "dd.MM.yyyy" }, /Unknown date format "dd\.MM\.yyyy"/],
      [OWNER, "/workspace/preferences/defaults", { timeFormat: "13h" }, /Unknown time format/],
      [
        OWNER,
        "/workspace/preferences/defaults",
        { businessHours: { schedule: [{ day: 7, start: "09:00", end: "17:00" }] } },
        /day from 0/,
      ],
      [
        OWNER,
        "/workspace/preferences/defaults",
        { businessHours: { schedule: [{ day: 1, start: "9am", end: "17:00" }] } },
        /HH:MM/,
      ],
      [OWNER, "/workspace/preferences/defaults", { mainLinePhoneNumber: "call me maybe" }, /phone number/],
      [MEMBER, "/workspace/preferences", { homeView: "inbox" }, /Unknown home view "inbox"/],
      [MEMBER, "/workspace/preferences", { language: "de" }, /Unknown language/],
      [MEMBER, "/workspace/preferences", { timezone: "Asia/Tokyo" }, /workspace setting/],
      [MEMBER, "/workspace/preferences", { inAppNotifications: "yes" }, /true or false/],
    ];
    const before = await call(OWNER, "GET", "/workspace/preferences/defaults");
    for (const [who, path, data, message] of cases) {
      const res = await call(who, "PATCH", path, { data });
      assert.equal(res.status, 400, `${path} ${JSON.stringify(data)}`);
      assert.match(res.body.message, message);
    }
    const after = await call(OWNER, "GET", "/workspace/preferences/defaults");
    assert.deepEqual(after.body.data, before.body.data, "nothing refused was stored");
  });

  test("accept any zone of the time zone database, in or out of the settings list", async () => {
    for (const timezone of ["America/Boise", "Asia/Kolkata", "UTC"]) {
      const res = await call(OWNER, "PATCH", "/workspace/preferences/defaults", { data: { timezone } });
      assert.equal(res.status, 200, timezone);
      assert.equal(res.body.data.timezone, timezone);
    }
  });

  test("lay the user's own keys over the workspace defaults, one user at a time", async () => {
    let res = await call(OWNER, "PATCH", "/workspace/preferences/defaults", {
      data: { dateFormat: "YYYY-MM-DD", timeFormat: "24h", location: "12 Harbour Road\n\nSuite 4" },
    });
    assert.equal(res.status, 200);
    assert.equal(res.body.data.location, "12 Harbour Road Suite 4");
    assert.equal(res.body.object, "workspacePreference");
    assert.equal(res.body.workspaceUserId, null);
    const firstVersion = res.body.syncVersion;

    res = await call(MEMBER, "PATCH", "/workspace/preferences", {
      data: { dateFormat: "DD MMM YYYY", homeView: "contacts" },
    });
    assert.equal(res.status, 200);
    assert.equal(res.body.dateFormat, "DD MMM YYYY");
    assert.equal(res.body.timeFormat, "24h", "the workspace default shows through");

    const owners = await call(OWNER, "GET", "/workspace/preferences");
    assert.equal(owners.body.dateFormat, "YYYY-MM-DD");
    assert.equal(owners.body.homeView, undefined);
    const defaults = await call(MEMBER, "GET", "/workspace/preferences/defaults");
    assert.equal(defaults.body.data.dateFormat, "YYYY-MM-DD");
    assert.equal(defaults.body.syncVersion, firstVersion, "a user's change leaves the defaults alone");

    // null removes the user's own value: the default applies again.
    res = await call(MEMBER, "PATCH", "/workspace/preferences", { data: { dateFormat: null } });
    assert.equal(res.body.dateFormat, "YYYY-MM-DD");
    assert.equal(res.body.homeView, "contacts");
  });

  test("let only owners and admins change the workspace defaults", async () => {
    const res = await call(MEMBER, "PATCH", "/workspace/preferences/defaults", { data: { location: "Elsewhere" } });
    assert.equal(res.status, 403);
    const defaults = await call(MEMBER, "GET", "/workspace/preferences/defaults");
    assert.notEqual(defaults.body.data.location, "Elsewhere");
  });

  test("publish each write in the workspace's change log", async () => {
    const res = await call(OWNER, "PATCH", "/workspace/preferences/defaults", { data: { location: "Logged Lane" } });
    const id = res.body.id;
    // The demo's history fills several pages; the change is on the last.
    let text = "";
    for (let cursor = 0, more = true; more;) {
      const log = await call(OWNER, "GET", `/sync?cursor=${cursor}&limit=1000`);
      assert.equal(log.status, 200, JSON.stringify(log.body));
      ({ cursor, hasMore: more } = log.body);
      text = JSON.stringify(log.body);
    }
    assert.ok(text.includes(id) && text.includes("Logged Lane"), "the change log carries the new document");
  });
});

describe("workspace users", () => {
  test("adding checks its fields and the caller's role", async () => {
    const cases = [
      [OWNER, { email: "no-at-sign", name: "X", role: "member" }, 400, /valid email/],
      [OWNER, { email: "blank@example.com", name: "   ", role: "member" }, 400, /Name is required/],
      [OWNER, { email: "boss@example.com", name: "Boss", role: "owner" }, 400, /owner/],
      [OWNER, { email: "chief@example.com", name: "Chief", role: "superuser" }, 400, /Unknown role "superuser"/],
      [MEMBER, { email: "friend@example.com", name: "Friend", role: "member" }, 403, /owners and admins/],
      [OWNER, { email: MEMBER, name: "Milo Again", role: "member" }, 409, /already a member/],
    ];
    for (const [who, body, status, message] of cases) {
      const res = await call(who, "POST", "/workspace/users", body);
      assert.equal(res.status, status, JSON.stringify(body));
      assert.match(res.body.message, message);
    }
  });

  test("a new person gets an account, a membership and a workspace user", async () => {
    const res = await call(OWNER, "POST", "/workspace/users", {
      email: "  Quinn.New@Example.com ",
      name: "Quinn New",
      role: "admin",
    });
    assert.equal(res.status, 200, JSON.stringify(res.body));
    assert.equal(res.body.email, "quinn.new@example.com");
    assert.equal(res.body.role, "admin");
    assert.equal(res.body.status, "active");

    const list = await call(MEMBER, "GET", "/workspace/users");
    assert.ok(list.body.some((u) => u.email === "quinn.new@example.com" && u.displayName === "Quinn New"));
    const org = await members();
    assert.equal(org.members.find((m) => m.user.email === "quinn.new@example.com").role, "admin");

    const quinn = await call("quinn.new@example.com", "GET", "/auth/organization/list");
    assert.deepEqual(
      quinn.body.map((w) => w.name),
      ["Demo Workspace"],
    );
  });
});

describe("roles and removal", () => {
  async function addPerson(email, role = "member") {
    const res = await call(OWNER, "POST", "/workspace/users", { email, name: email.split("@")[0], role });
    assert.equal(res.status, 200);
    const org = await members();
    return { organizationId: org.id, memberId: org.members.find((m) => m.user.email === email).id };
  }

  test("nobody becomes owner through a role change, and unknown roles are refused", async () => {
    const { organizationId, memberId } = await addPerson("pat.promote@example.com");
    for (const [role, status] of [
      ["owner", 403],
      ["superuser", 400],
    ]) {
      const res = await call(OWNER, "POST", "/auth/organization/update-member-role", {
        memberId,
        organizationId,
        role,
      });
      assert.equal(res.status, status, role);
    }
    const org = await members();
    assert.equal(org.members.find((m) => m.id === memberId).role, "member");
  });

  test("only owners and admins change roles or remove, and never their own", async () => {
    const { organizationId, memberId } = await addPerson("sam.subject@example.com");
    const admin = await addPerson("ari.admin@example.com", "admin");
    const self = (await members()).members.find((m) => m.user.email === OWNER).id;
    const cases = [
      [MEMBER, "/auth/organization/update-member-role", { memberId, organizationId, role: "admin" }, 403],
      [MEMBER, "/auth/organization/remove-member", { memberIdOrEmail: memberId, organizationId }, 403],
      [OWNER, "/auth/organization/update-member-role", { memberId: self, organizationId, role: "member" }, 403],
      [
        "ari.admin@example.com",
        "/auth/organization/remove-member",
        { memberIdOrEmail: admin.memberId, organizationId },
        403,
      ],
      [
        "ari.admin@example.com",
        "/auth/organization/update-member-role",
        { memberId, organizationId, role: "admin" },
        200,
      ],
    ];
    for (const [who, path, body, status] of cases) {
      const res = await call(who, "POST", path, body);
      assert.equal(res.status, status, `${who} ${path} ${JSON.stringify(body)} → ${JSON.stringify(res.body)}`);
    }
    const users = await call(OWNER, "GET", "/workspace/users");
    assert.equal(
      users.body.find((u) => u.email === "sam.subject@example.com").role,
      "admin",
      "the workspace user follows",
    );
  });

  test("a removed member loses access to the workspace at once", async () => {
    const email = "rory.removed@example.com";
    const { organizationId, memberId } = await addPerson(email);
    assert.equal((await call(email, "GET", "/workspace/preferences")).status, 200);

    const res = await call(OWNER, "POST", "/auth/organization/remove-member", {
      memberIdOrEmail: memberId,
      organizationId,
    });
    assert.equal(res.status, 200);
    for (const [method, path] of [
      ["GET", "/workspace/preferences"],
      ["GET", "/workspace/users"],
      ["GET", "/auth/organization/get-full-organization"],
    ]) {
      assert.equal((await call(email, method, path)).status, 403, path);
    }
    const setActive = await call(email, "POST", "/auth/organization/set-active", { organizationId });
    assert.equal(setActive.status, 403);
    const users = await call(OWNER, "GET", "/workspace/users");
    assert.equal(users.body.find((u) => u.email === email).status, "removed");
  });

  test("a member of one workspace can neither read nor change another", async () => {
    const email = "olga.other@example.com";
    const { organizationId, memberId } = await addPerson(email);
    await call(OWNER, "POST", "/auth/organization/remove-member", { memberIdOrEmail: memberId, organizationId });
    const created = await call(email, "POST", "/auth/organization/create", {
      name: "Olga's Optics",
      slug: `olga-${Date.now()}`,
    });
    assert.equal(created.status, 200, JSON.stringify(created.body));
    await call(email, "POST", "/auth/organization/set-active", { organizationId: created.body.id });
    const own = await call(email, "PATCH", "/workspace/preferences/defaults", { data: { location: "Olga Street" } });
    assert.equal(own.status, 200);

    const demoDefaults = await call(OWNER, "GET", "/workspace/preferences/defaults");
    assert.notEqual(demoDefaults.body.data.location, "Olga Street");
    const milo = (await members()).members.find((m) => m.user.email === MEMBER).id;
    for (const [path, body] of [
      ["/auth/organization/update-member-role", { memberId: milo, organizationId, role: "admin" }],
      ["/auth/organization/remove-member", { memberIdOrEmail: milo, organizationId }],
      ["/auth/organization/update", { organizationId, data: { name: "Taken Over" } }],
      ["/auth/organization/set-active", { organizationId }],
    ]) {
      assert.equal((await call(email, "POST", path, body)).status, 403, path);
    }
    assert.equal((await members()).name, "Demo Workspace");
  });

  test("workspace names shorter than three characters are refused", async () => {
    const org = await members();
    for (const [who, path, body] of [
      [OWNER, "/auth/organization/update", { organizationId: org.id, data: { name: " ab " } }],
      ["operator@example.com", "/auth/organization/create", { name: "ab", slug: `short-${Date.now()}` }],
    ]) {
      const res = await call(who, "POST", path, body);
      assert.equal(res.status, 400, path);
      assert.equal(res.body.message, "Name must be at least 3 characters");
    }
  });
});
