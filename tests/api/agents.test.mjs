import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "../support/service.mjs";

// The demo workspace's agent (shared by its two inboxes), its owner, a plain member,
// and a platform operator who keeps a workspace of his own.
let svc, owner, member, operator, agentId;
before(async () => {
  svc = await startService({ apiPort: 14375, appPort: 14275 });
  owner = await svc.signIn("demo@example.com");
  member = await svc.signIn("member@example.com");
  operator = await svc.signIn("operator@example.com");
  const agents = await call(owner, "GET", "/agents");
  assert.equal(agents.status, 200);
  agentId = agents.body[0].id;
});
after(() => svc?.stop());

const call = (cookie, method, path, body) => svc.request(method, path, { cookie, body });
const patchAgent = (cookie, body) => call(cookie, "PATCH", `/agents/${agentId}`, body);

test("an agent is read whole and changed field by field, instructions trimmed and blank as null", async () => {
  const read = await call(member, "GET", `/agents/${agentId}`);
  assert.equal(read.status, 200);
  assert.equal(read.body.object, "agent");
  assert.deepEqual(read.body.enabledJobs, ["searchContext", "handoff"]);
  for (const key of ["prompt", "voicePrompt", "smsPrompt", "emailPrompt", "decisionPrompt"])
    assert.equal(typeof read.body[key], "string", `${key} is carried`);

  const prompt = await patchAgent(owner, { prompt: "  Greet callers by name.\n" });
  assert.equal(prompt.status, 200);
  assert.equal(prompt.body.prompt, "Greet callers by name.");
  assert.deepEqual(prompt.body.enabledJobs, ["searchContext", "handoff"], "fields not sent stay");
  assert.ok(prompt.body.syncVersion > read.body.syncVersion);
  assert.ok(prompt.body.updatedByWorkspaceUserId);

  const jobs = await patchAgent(owner, { enabledJobs: ["booking", "searchContext"], allowedAppointmentTypeIds: [] });
  assert.equal(jobs.status, 200);
  assert.deepEqual(jobs.body.enabledJobs, ["booking", "searchContext"], "kept in the order sent");
  assert.equal(jobs.body.prompt, "Greet callers by name.");

  for (const blank of ["   ", "", null]) {
    const cleared = await patchAgent(owner, { prompt: blank });
    assert.equal(cleared.status, 200);
    assert.equal(cleared.body.prompt, null, `${JSON.stringify(blank)} clears the instructions`);
  }
  assert.equal((await call(owner, "GET", `/agents/${agentId}`)).body.prompt, null);
});

test("bad agent changes are refused with a reason, and nothing is written", async () => {
  const before = (await call(owner, "GET", `/agents/${agentId}`)).body;
  const cases = [
    [{ enabledJobs: ["answer_questions"] }, /Unknown job "answer_questions"/],
    [{ enabledJobs: ["booking", "booking"] }, /booking" twice/],
    [{ enabledJobs: "booking" }, /must be a list/],
    [{ enabledJobs: [1] }, /must be a list of text/],
    [{ allowedAppointmentTypeIds: ["apty_nope"] }, /Unknown appointment type "apty_nope"/],
    [{ prompt: 42 }, /prompt must be text/],
    [{ prompt: "x".repeat(20001) }, /too long/],
    [{ voicePrompt: "Speak like a pirate." }, /Unknown field: voicePrompt/],
    [{}, /Nothing to change/],
    // One bad field spoils the whole change.
    [{ prompt: "New words", enabledJobs: ["teleport"] }, /Unknown job/],
  ];
  for (const [body, message] of cases) {
    const res = await patchAgent(owner, body);
    assert.equal(res.status, 400, JSON.stringify(body));
    assert.match(res.body.message, message);
  }
  const after = (await call(owner, "GET", `/agents/${agentId}`)).body;
  assert.equal(after.syncVersion, before.syncVersion);
});

test("only those who edit the agent's inbox change it; other workspaces do not see it", async () => {
  const refused = await patchAgent(member, { prompt: "Member's words" });
  assert.equal(refused.status, 403);
  assert.match(refused.body.message, /permission/);
  assert.equal(refused.body.prompt, undefined);

  const created = await call(operator, "POST", "/auth/organization/create", {
    name: "Agents Elsewhere",
    slug: "agents-elsewhere",
  });
  assert.equal(created.status, 200);
  await call(operator, "POST", "/auth/organization/set-active", { organizationId: created.body.id });
  assert.equal((await call(operator, "GET", `/agents/${agentId}`)).status, 404);
  assert.equal((await patchAgent(operator, { prompt: "Hijacked" })).status, 404);
  assert.deepEqual((await call(operator, "GET", "/agents")).body, []);
  assert.equal((await call(owner, "GET", "/agents/agt_missing")).status, 404);
  assert.equal((await call(null, "GET", `/agents/${agentId}`)).status, 401);
});

test("the workspace's agent settings are checked and kept in the workspace defaults only", async () => {
  const defaults = await call(owner, "GET", "/workspace/preferences/defaults");
  assert.deepEqual(
    [defaults.body.data.agentName, defaults.body.data.agentVoice, defaults.body.data.agentTone],
    ["Ava", "coral", "professional"],
    "the demo agent is set up",
  );
  assert.deepEqual(defaults.body.data.agentLanguages, ["English", "Spanish"]);

  const saved = await call(owner, "PATCH", "/workspace/preferences/defaults", {
    data: { agentName: "  Nova ", agentVoice: "sage", agentTone: "empathetic", agentLanguages: ["English", "Hindi"] },
  });
  assert.equal(saved.status, 200);
  assert.deepEqual(
    [saved.body.data.agentName, saved.body.data.agentVoice, saved.body.data.agentTone, saved.body.data.agentLanguages],
    ["Nova", "sage", "empathetic", ["English", "Hindi"]],
  );
  const effective = await call(member, "GET", "/workspace/preferences");
  assert.equal(effective.body.agentVoice, "sage", "members read the workspace's agent settings");

  const cases = [
    [{ agentName: "   " }, /cannot be blank/],
    [{ agentName: "x".repeat(201) }, /too long/],
    [{ agentName: 7 }, /must be text/],
    [{ agentVoice: "nova" }, /Unknown agent voice "nova"/],
    [{ agentTone: "grumpy" }, /Unknown agent tone "grumpy"/],
    [{ agentLanguages: ["French"] }, /must include English/],
    [{ agentLanguages: ["English", "Klingon"] }, /Unknown agent language "Klingon"/],
    [{ agentLanguages: ["English", "French", "French"] }, /French twice/],
    [{ agentLanguages: "English" }, /must be a list/],
  ];
  for (const [data, message] of cases) {
    const res = await call(owner, "PATCH", "/workspace/preferences/defaults", { data });
    assert.equal(res.status, 400, JSON.stringify(data));
    assert.match(res.body.message, message);
  }
  const own = await call(owner, "PATCH", "/workspace/preferences", { data: { agentVoice: "ash" } });
  assert.equal(own.status, 400, "a user cannot give the workspace's agent another voice for himself");
  assert.equal(
    (await call(member, "PATCH", "/workspace/preferences/defaults", { data: { agentTone: "casual" } })).status,
    403,
  );

  const reset = await call(owner, "PATCH", "/workspace/preferences/defaults", { data: { agentVoice: null } });
  assert.equal(reset.body.data.agentVoice, undefined, "null removes the key, so the default voice applies again");
});
