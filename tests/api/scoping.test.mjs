import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "../support/service.mjs";

let svc, demo, operator, demoWs, otherWs;
before(async () => {
  svc = await startService({ apiPort: 14311, appPort: 14211 });
  demo = await svc.signIn("demo@example.com");
  operator = await svc.signIn("operator@example.com");
  demoWs = (await svc.request("GET", "/auth/get-session", { cookie: demo })).body.session.activeOrganizationId;
  const created = await svc.request("POST", "/auth/organization/create", {
    cookie: operator,
    body: { name: "Operator Lab", slug: "operator-lab" },
  });
  assert.equal(created.status, 200);
  otherWs = created.body.id;
  assert.equal(
    (
      await svc.request("POST", "/auth/organization/set-active", {
        cookie: operator,
        body: { organizationId: otherWs },
      })
    ).status,
    200,
  );
});
after(() => svc?.stop());

test("a user cannot enter, read or change another workspace", async () => {
  const enter = await svc.request("POST", "/auth/organization/set-active", {
    cookie: demo,
    body: { organizationId: otherWs },
  });
  assert.equal(enter.status, 403);
  const rename = await svc.request("POST", "/auth/organization/update", {
    cookie: demo,
    body: { organizationId: otherWs, data: { name: "Taken over" } },
  });
  assert.equal(rename.status, 403);
  const full = await svc.request("GET", "/auth/organization/get-full-organization", { cookie: operator });
  const member = full.body.members[0];
  const remove = await svc.request("POST", "/auth/organization/remove-member", {
    cookie: demo,
    body: { memberIdOrEmail: member.id, organizationId: otherWs },
  });
  assert.equal(remove.status, 403);

  // Each sees only its own workspace's change log.
  const mine = await svc.request("GET", "/sync?cursor=0&limit=1000", { cookie: demo });
  const theirs = await svc.request("GET", "/sync?cursor=0&limit=1000", { cookie: operator });
  assert.ok(mine.body.entries.length > 50);
  assert.ok(mine.body.entries.every((e) => e.data === null || e.data.workspaceId === demoWs));
  assert.ok(theirs.body.entries.every((e) => e.data === null || e.data.workspaceId === otherWs));
  assert.ok(theirs.body.entries.length >= 1, "the new workspace has its owner's workspace user");
});

test("channel authorisation is given only for the caller's own workspaces", async () => {
  const cases = [
    { cookie: () => demo, channel: () => `private-workspace-${demoWs}`, status: 200 },
    { cookie: () => demo, channel: () => `private-workspace-${otherWs}`, status: 403 },
    { cookie: () => operator, channel: () => `private-workspace-${demoWs}`, status: 403 },
    { cookie: () => demo, channel: () => "private-encrypted-x", status: 403 },
    { cookie: () => undefined, channel: () => `private-workspace-${demoWs}`, status: 401 },
  ];
  for (const c of cases) {
    const res = await svc.request("POST", "/realtime/channel-auth", {
      cookie: c.cookie(),
      body: { channelName: c.channel(), socketId: "123.456" },
    });
    assert.equal(res.status, c.status, c.channel());
    if (res.status === 200) assert.match(res.body.auth, /^Qh7TzRw2LpXe9KdVn4BcUy6GaJm3SfNo:[0-9a-f]{64}$/);
  }
});

test("roles decide who manages members", async () => {
  const member = await svc.signIn("member@example.com");
  const full = (await svc.request("GET", "/auth/organization/get-full-organization", { cookie: demo })).body;
  const owner = full.members.find((m) => m.role === "owner");
  const plain = full.members.find((m) => m.role === "member");
  const byMember = await svc.request("POST", "/auth/organization/update-member-role", {
    cookie: member,
    body: { memberId: owner.id, organizationId: demoWs, role: "member" },
  });
  assert.equal(byMember.status, 403);
  const self = await svc.request("POST", "/auth/organization/update-member-role", {
    cookie: demo,
    body: { memberId: owner.id, organizationId: demoWs, role: "admin" },
  });
  assert.equal(self.status, 403);
  const promote = await svc.request("POST", "/auth/organization/update-member-role", {
    cookie: demo,
    body: { memberId: plain.id, organizationId: demoWs, role: "admin" },
  });
  assert.equal(promote.status, 200);
  // The demo's history fills several pages of the change log: read them all.
  const entries = [];
  for (let cursor = 0, more = true; more;) {
    const page = (await svc.request("GET", `/sync?cursor=${cursor}&limit=1000`, { cookie: demo })).body;
    entries.push(...page.entries);
    ({ cursor, hasMore: more } = page);
  }
  const last = entries.filter((e) => e.table === "workspaceUser").at(-1);
  assert.equal(last.data.role, "admin", "the workspace user record follows the membership");
});

test("simulated activity needs --dev and a known workspace", async () => {
  const ok = await svc.request("POST", "/dev/simulate", { body: { kind: "inbound_sms", workspaceId: demoWs } });
  assert.equal(ok.status, 200);
  assert.match(ok.body.conversationId, /^conv_/);
  assert.equal(
    (await svc.request("POST", "/dev/simulate", { body: { kind: "inbound_sms", workspaceId: "ws_nope" } })).status,
    404,
  );
  assert.equal(
    (await svc.request("POST", "/dev/simulate", { body: { kind: "meteor", workspaceId: demoWs } })).status,
    400,
  );
});
