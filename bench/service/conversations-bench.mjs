// Latency of an inbox's conversation list and of one conversation's messages, from the
// service: an inbox of 10,000 conversations sharing 200,000 messages (each with its
// contact), its first page of 50 and the whole list, against an empty inbox in the same run, and a 500-message conversation whose
// texts carry their SMS records against a conversation of one message. Requests run
// sequentially, alternating between the large and the small case, so a busy moment of
// the machine falls on both.
// Usage: node bench/service/conversations-bench.mjs [--conversations N] [--messages N] [--requests N]
// Targets: list p99 ≤ 150 ms, messages p99 ≤ 150 ms.
import { startService } from "../../tests/support/service.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const CONVERSATIONS = arg("conversations", 10_000);
const MESSAGES = arg("messages", 200_000);
const REQUESTS = arg("requests", 100);
const LONG = 500;
const PAGE = 50;
const TARGET_MS = 150;

const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const summary = (name, latencies, items, bytes) => {
  const s = [...latencies].sort((a, b) => a - b);
  return {
    name,
    requests: s.length,
    items,
    KB: Math.round(bytes / 1024),
    "p50 ms": +pct(s, 50).toFixed(1),
    "p99 ms": +pct(s, 99).toFixed(1),
  };
};

const svc = await startService({ apiPort: 14571, appPort: 14471, demo: true, dev: true });
try {
  const cookie = await svc.signIn("demo@example.com");
  const call = async (method, path, body) => {
    const res = await svc.request(method, path, { cookie, body });
    if (res.status !== 200) throw new Error(`${method} ${path}: ${res.status} ${JSON.stringify(res.body)}`);
    return res.body;
  };
  const ws = (await call("GET", "/auth/get-session")).session.activeOrganizationId;
  const large = await call("POST", "/inboxes", { iconColor: "teal", iconName: "headset", prompt: "Load test inbox" });
  const empty = await call("POST", "/inboxes", { iconColor: "blue", iconName: "inbox", prompt: "Empty test inbox" });
  const small = await call("POST", "/inboxes", { iconColor: "green", iconName: "inbox", prompt: "One message inbox" });

  let t = performance.now();
  const perBatch = 2_000;
  for (let done = 0; done < CONVERSATIONS; done += perBatch) {
    const n = Math.min(perBatch, CONVERSATIONS - done);
    await svc.request("POST", "/dev/seed-conversations", {
      body: {
        workspaceId: ws,
        inboxId: large.id,
        conversations: n,
        messages: Math.round((MESSAGES * n) / CONVERSATIONS),
      },
    });
  }
  const { longConversationId } = (
    await svc.request("POST", "/dev/seed-conversations", {
      body: { workspaceId: ws, inboxId: large.id, longConversationMessages: LONG },
    })
  ).body;
  const { longConversationId: shortId } = (
    await svc.request("POST", "/dev/seed-conversations", {
      body: { workspaceId: ws, inboxId: small.id, longConversationMessages: 1 },
    })
  ).body;
  console.log(
    `seeded ${CONVERSATIONS} conversations with ${MESSAGES} messages and one of ${LONG} in ${((performance.now() - t) / 1000).toFixed(1)} s`,
  );

  // Time to the whole answer, read and parsed, as a screen's fetch sees it.
  const timed = async (path) => {
    const t0 = performance.now();
    const res = await fetch(`${svc.apiUrl}${path}`, { headers: { cookie } });
    const text = await res.text();
    const ms = performance.now() - t0;
    if (res.status !== 200) throw new Error(`${path}: ${res.status} ${text.slice(0, 200)}`);
    return { ms, items: JSON.parse(text).length, bytes: text.length };
  };
  const cases = {
    [`list, ${CONVERSATIONS} conversations`]: `/inboxes/${large.id}/conversations`,
    [`list, first ${PAGE} of ${CONVERSATIONS}`]: `/inboxes/${large.id}/conversations?limit=${PAGE}`,
    "list, empty inbox": `/inboxes/${empty.id}/conversations`,
    [`messages, ${LONG}`]: `/conversations/${longConversationId}/messages`,
    "messages, 1": `/conversations/${shortId}/messages`,
  };
  const results = Object.fromEntries(Object.keys(cases).map((k) => [k, { ms: [], items: 0, bytes: 0 }]));
  for (const path of Object.values(cases)) await timed(path); // warm up
  const rounds = REQUESTS;
  for (let i = 0; i < rounds; i++) {
    for (const [name, path] of Object.entries(cases)) {
      const r = await timed(path);
      results[name].ms.push(r.ms);
      results[name].items = r.items;
      results[name].bytes = r.bytes;
    }
  }
  const rows = Object.entries(results).map(([name, r]) => summary(name, r.ms, r.items, r.bytes));
  console.table(rows);
  const p99 = (name) => rows.find((r) => r.name === name)["p99 ms"];
  console.log(
    `list p99: first page ${p99(`list, first ${PAGE} of ${CONVERSATIONS}`)} ms, ` +
      `whole list ${p99(`list, ${CONVERSATIONS} conversations`)} ms (empty inbox ${p99("list, empty inbox")} ms); ` +
      `messages p99 ${p99(`messages, ${LONG}`)} ms (one message ${p99("messages, 1")} ms) — ` +
      `target: list p99 ≤ ${TARGET_MS} ms, messages p99 ≤ ${TARGET_MS} ms`,
  );
} finally {
  await svc.stop();
}
