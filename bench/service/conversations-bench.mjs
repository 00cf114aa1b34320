// An inbox's conversation list and one conversation's messages, from the service: the list's
// first page as the inbox screen asks for it (limit 20) in an inbox of 20,000 conversations
// against one of 20, the same without limit (the service's default page), the service's memory
// while one and then four clients read without limit, the health check while four read, and a
// 500-message conversation whose texts carry their SMS records against a conversation of one
// message. Requests alternate between the cases, so a busy moment of the machine falls on all.
// Usage: node bench/service/conversations-bench.mjs [--conversations N] [--small N] [--messages N] [--requests N]
// Targets: first page of the large inbox within 1.3× of the small one (p50), service memory
// growth < 50 MB; messages p99 ≤ 150 ms.
import { readFileSync } from "node:fs";
import { startService } from "../../tests/support/service.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const CONVERSATIONS = arg("conversations", 20_000);
const SMALL = arg("small", 20);
const MESSAGES_EACH = arg("messages", 5);
const REQUESTS = arg("requests", 100);
const LONG = 500;
const SCREEN_PAGE = 20; // CONVERSATION_PAGE_SIZE in platform/app/queries.ts
const CONCURRENT = 4;
const RATIO_TARGET = 1.3;
const MEMORY_TARGET_MB = 50;
const MESSAGES_TARGET_MS = 150;

const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const sorted = (values) => [...values].sort((a, b) => a - b);
const summary = (name, latencies, items, bytes) => {
  const s = sorted(latencies);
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
const rssMb = () => {
  const line = readFileSync(`/proc/${svc.pid}/status`, "utf8")
    .split("\n")
    .find((l) => l.startsWith("VmRSS:"));
  return Number(line.split(/\s+/)[1]) / 1024;
};
try {
  const cookie = await svc.signIn("demo@example.com");
  const call = async (method, path, body) => {
    const res = await svc.request(method, path, { cookie, body });
    if (res.status !== 200) throw new Error(`${method} ${path}: ${res.status} ${JSON.stringify(res.body)}`);
    return res.body;
  };
  const ws = (await call("GET", "/auth/get-session")).session.activeOrganizationId;
  const large = await call("POST", "/inboxes", { iconColor: "teal", iconName: "headset", prompt: "Load test inbox" });
  const small = await call("POST", "/inboxes", { iconColor: "green", iconName: "inbox", prompt: "Small inbox" });
  const single = await call("POST", "/inboxes", { iconColor: "blue", iconName: "inbox", prompt: "One message inbox" });
  const seed = async (inboxId, body) => {
    const res = await svc.request("POST", "/dev/seed-conversations", { body: { workspaceId: ws, inboxId, ...body } });
    if (res.status !== 200) throw new Error(`seeding: ${res.status} ${JSON.stringify(res.body)}`);
    return res.body;
  };

  let t = performance.now();
  const perBatch = 2_000;
  for (let done = 0; done < CONVERSATIONS; done += perBatch) {
    const n = Math.min(perBatch, CONVERSATIONS - done);
    await seed(large.id, { conversations: n, messages: n * MESSAGES_EACH });
  }
  await seed(small.id, { conversations: SMALL, messages: SMALL * MESSAGES_EACH });
  const { longConversationId } = await seed(large.id, { longConversationMessages: LONG });
  const { longConversationId: shortId } = await seed(single.id, { longConversationMessages: 1 });
  console.log(
    `seeded ${CONVERSATIONS} and ${SMALL} conversations of ${MESSAGES_EACH} messages, and one of ${LONG}, ` +
      `in ${((performance.now() - t) / 1000).toFixed(1)} s`,
  );

  // Time to the whole answer, read and parsed, as a screen's fetch sees it.
  const timed = async (path) => {
    const t0 = performance.now();
    const res = await fetch(`${svc.apiUrl}${path}`, { headers: { cookie } });
    const text = await res.text();
    const ms = performance.now() - t0;
    if (res.status !== 200) throw new Error(`${path}: ${res.status} ${text.slice(0, 200)}`);
    const body = JSON.parse(text);
    return { ms, items: Array.isArray(body) ? body.length : 1, bytes: text.length };
  };
  const largeName = `list, first page of ${CONVERSATIONS}`;
  const smallName = `list, first page of ${SMALL}`;
  const unlimitedName = `list without limit, ${CONVERSATIONS}`;
  const cases = {
    [largeName]: `/inboxes/${large.id}/conversations?limit=${SCREEN_PAGE}`,
    [smallName]: `/inboxes/${small.id}/conversations?limit=${SCREEN_PAGE}`,
    [unlimitedName]: `/inboxes/${large.id}/conversations`,
    [`messages, ${LONG}`]: `/conversations/${longConversationId}/messages`,
    "messages, 1": `/conversations/${shortId}/messages`,
  };
  const results = Object.fromEntries(Object.keys(cases).map((k) => [k, { ms: [], items: 0, bytes: 0 }]));
  for (const path of Object.values(cases)) await timed(path); // warm up

  // The service's memory from here on, sampled while the lists are read.
  const baseline = rssMb();
  let peak = baseline;
  let samples = 0;
  const sampler = setInterval(() => {
    peak = Math.max(peak, rssMb());
    samples++;
  }, 20);

  for (let i = 0; i < REQUESTS; i++) {
    for (const [name, path] of Object.entries(cases)) {
      const r = await timed(path);
      results[name].ms.push(r.ms);
      results[name].items = r.items;
      results[name].bytes = r.bytes;
    }
  }

  // Four clients read the large inbox's list without limit at once while the health check is timed.
  const health = [];
  let reading = true;
  const readers = Array.from({ length: CONCURRENT }, async () => {
    for (let i = 0; i < REQUESTS / 2; i++) await timed(cases[unlimitedName]);
  });
  const checker = (async () => {
    while (reading) {
      health.push((await timed("/health")).ms);
      await new Promise((r) => setTimeout(r, 10));
    }
  })();
  await Promise.all(readers);
  reading = false;
  await checker;
  clearInterval(sampler);
  peak = Math.max(peak, rssMb());

  const rows = Object.entries(results).map(([name, r]) => summary(name, r.ms, r.items, r.bytes));
  rows.push(summary(`/health while ${CONCURRENT} read the list`, health, 1, 0));
  console.table(rows);
  const row = (name) => rows.find((r) => r.name === name);
  const ratio = row(largeName)["p50 ms"] / row(smallName)["p50 ms"];
  const ratio99 = row(largeName)["p99 ms"] / row(smallName)["p99 ms"];
  const growth = peak - baseline;
  console.log(
    `first page p50: ${row(largeName)["p50 ms"]} ms of ${CONVERSATIONS} vs ${row(smallName)["p50 ms"]} ms of ${SMALL} — ` +
      `ratio ${ratio.toFixed(2)} (p99 ratio ${ratio99.toFixed(2)}), target ≤ ${RATIO_TARGET}`,
  );
  console.log(
    `service memory: ${baseline.toFixed(1)} MB before the lists were read, peak ${peak.toFixed(1)} MB — ` +
      `growth ${growth.toFixed(1)} MB (${samples} samples), target < ${MEMORY_TARGET_MB} MB`,
  );
  console.log(
    `messages p99: ${row(`messages, ${LONG}`)["p99 ms"]} ms for ${LONG} (one message ${row("messages, 1")["p99 ms"]} ms) — ` +
      `target ≤ ${MESSAGES_TARGET_MS} ms; /health p99 while ${CONCURRENT} read: ${row(`/health while ${CONCURRENT} read the list`)["p99 ms"]} ms`,
  );
} finally {
  await svc.stop();
}
