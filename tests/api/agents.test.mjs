import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startService } from "../support/service.mjs";
import { CATALOGUE, checkManifest, checkSample } from "../../tools/voice-samples.mjs";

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

test("the hosted copy serves every voice sample in the sample format, with its manifest", async () => {
  for (const { id } of CATALOGUE) {
    const res = await fetch(`${svc.appUrl}/audio/voices/${id}.mp3`);
    assert.equal(res.status, 200, id);
    assert.equal(res.headers.get("content-type"), "audio/mpeg");
    const { problems, seconds } = checkSample(Buffer.from(await res.arrayBuffer()));
    assert.deepEqual(problems, [], id);
    assert.ok(seconds >= 7.75 && seconds <= 10.2, `${id} plays ${seconds} s`);
  }
  const manifest = await fetch(`${svc.appUrl}/audio/voices/voices.json`);
  assert.equal(manifest.status, 200);
  assert.deepEqual(checkManifest(await manifest.json()), []);
});

test("the build's format check refuses samples that are not in the sample format", async () => {
  const good = Buffer.from(await (await fetch(`${svc.appUrl}/audio/voices/alloy.mp3`)).arrayBuffer());
  assert.deepEqual(checkSample(good).problems, []);
  // Each case changes one thing about a good sample.
  const withHeaderBits = (byte, mask, bits) => {
    const copy = Buffer.from(good);
    copy[byte] = (copy[byte] & ~mask) | bits;
    return copy;
  };
  const frames = (n) => good.subarray(0, 384 * n);
  const cases = [
    ["an ID3 tag in front", Buffer.concat([Buffer.from("ID3\x04\x00\x00\x00\x00\x00\x00", "latin1"), good]), /ID3 tag/],
    ["an ID3v1 tag at the end", Buffer.concat([good, Buffer.from("TAG".padEnd(128, "\0"), "latin1")]), /ID3v1/],
    ["MPEG-1 audio", withHeaderBits(1, 0x18, 0x18), /not MPEG-2/],
    ["layer II", withHeaderBits(1, 0x06, 0x04), /not layer III/],
    ["160 kbit/s", withHeaderBits(2, 0xf0, 0xe0), /not 128 kbit/],
    ["22.05 kHz", withHeaderBits(2, 0x0c, 0x00), /not 24 kHz/],
    ["stereo", withHeaderBits(3, 0xc0, 0x00), /not mono/],
    ["a padded frame", withHeaderBits(2, 0x02, 0x02), /padded/],
    ["a file cut mid-frame", good.subarray(0, good.length - 100), /cut short/],
    ["too short", frames(300), /plays 7\.20 s/],
    ["too long", Buffer.concat([good, frames(100)]), /outside/],
    [
      "an encoder info frame",
      (() => {
        const copy = Buffer.from(good);
        copy.write("Info", 13, "latin1");
        return copy;
      })(),
      /encoder info tag/,
    ],
    ["not audio", Buffer.from("<!doctype html>".padEnd(4000, " ")), /no frame sync/],
  ];
  for (const [name, bytes, problem] of cases) {
    const { problems } = checkSample(bytes);
    assert.equal(problems.length, 1, `${name}: ${problems}`);
    assert.match(problems[0], problem, name);
  }

  const manifest = await (await fetch(`${svc.appUrl}/audio/voices/voices.json`)).json();
  assert.deepEqual(checkManifest({ ...manifest, voices: [...manifest.voices].reverse() }), [
    "voices do not list the catalogue in its order",
  ]);
  assert.deepEqual(checkManifest({ ...manifest, generatedAt: "yesterday", sampleText: "Hello" }), [
    "generatedAt is not an ISO 8601 time",
    "sampleText is not the sample sentence",
  ]);
});
