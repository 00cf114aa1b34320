// The campaign runner and the outbound overview's figures, from the service: an outbound
// targeting half of 100,000 contacts is published, and the time until all its recipients are
// selected and until each has had its first message gives recipients per second. Then the four
// statistics endpoints are read for an outbound of 100,000 recipients (each reached once)
// against one of 100, alternating, so a busy moment of the machine falls on both.
// Usage: node bench/service/outbound-bench.mjs [--contacts N] [--small N] [--requests N]
// Targets: each endpoint's p99 for the large outbound within 2× of the small one's, and under 50 ms.
import { startService } from "../../tests/support/service.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const CONTACTS = arg("contacts", 100_000);
const SMALL = arg("small", 100);
const REQUESTS = arg("requests", 200);
const RATIO_TARGET = 2;
const P99_TARGET_MS = 50;
// The ten first names /dev/seed-contacts gives in turn: five of them are half the contacts.
const NAMES = ["Avery", "Bianca", "Carter", "Dalia", "Elliot", "Farah", "Gideon", "Hana", "Isaac", "Jade"];

const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const svc = await startService({ apiPort: 14581, appPort: 14481, demo: true, dev: true });
try {
  // A workspace of the platform operator's own: the demo workspace's outbound is held to the live demo's pace.
  const cookie = await svc.signIn("operator@example.com");
  const call = async (method, path, body) => {
    const res = await svc.request(method, path, { cookie, body });
    if (res.status !== 200) throw new Error(`${method} ${path}: ${res.status} ${JSON.stringify(res.body)}`);
    return res.body;
  };
  const org = await call("POST", "/auth/organization/create", { name: "Outbound Bench", slug: `bench-${Date.now()}` });
  await call("POST", "/auth/organization/set-active", { organizationId: org.id });
  const ws = org.id;
  const firstName = (await call("GET", "/facets?targetObjectType=contact")).find((f) => f.key === "first_name");

  let t = performance.now();
  for (let done = 0; done < CONTACTS; done += 20_000) {
    const res = await svc.request("POST", "/dev/seed-contacts", {
      body: { workspaceId: ws, count: Math.min(20_000, CONTACTS - done), withFields: true },
    });
    if (res.status !== 200) throw new Error(`seeding: ${res.status} ${JSON.stringify(res.body)}`);
  }
  console.log(`seeded ${CONTACTS} contacts in ${((performance.now() - t) / 1000).toFixed(1)} s`);

  // An e-mail domain the outbounds send from, verified once its records are seen.
  const domain = await call("POST", "/channels/email/domains", { domain: `bench-${Date.now()}.example` });
  for (let status = ""; status !== "verified"; await sleep(1000))
    status = (await call("POST", `/channels/email/domains/${domain.id}/verify`)).status;

  const outbound = async (names, prefix) => {
    const o = await call("POST", "/outbounds", { prompt: "Invite customers to the spring service days" });
    await call("PATCH", `/outbounds/${o.id}`, {
      contactFilters: {
        filters: [{ facetDefinitionId: firstName.id, operator: "in", value: names }],
        logic: "and",
        mode: "manual",
      },
    });
    await call("POST", `/outbounds/${o.id}/senders`, {
      type: "email",
      channelEmailDomainId: domain.id,
      fromEmail: `${prefix}@${domain.domain}`,
      fromName: "Service desk",
    });
    return o;
  };
  // Publishes and waits until every recipient is selected, then until each had its first message.
  const run = async (o, expected) => {
    const start = performance.now();
    await call("PATCH", `/outbounds/${o.id}`, { status: "published" });
    let selectedMs = 0;
    for (;;) {
      const s = await call("GET", `/outbounds/${o.id}/stats`);
      if (!selectedMs && s.totalRecipients >= expected) selectedMs = performance.now() - start;
      if (
        s.contacted +
          ((await call("GET", `/outbounds/${o.id}/stats/status-breakdown`)).find(
            (b) => b.status === "skipped" || b.status === "unreachable",
          )?.count ?? 0) >=
        expected
      )
        return { selectedMs, firstStepMs: performance.now() - start, stats: s };
      await sleep(250);
    }
  };

  const half = await outbound(NAMES.slice(0, 5), "half");
  const r = await run(half, CONTACTS / 2);
  const rate = (n, ms) => Math.round(n / (ms / 1000));
  console.log(
    `outbound of ${CONTACTS / 2} of ${CONTACTS}: selected in ${(r.selectedMs / 1000).toFixed(1)} s ` +
      `(${rate(CONTACTS / 2, r.selectedMs)} recipients/s), first step done in ${(r.firstStepMs / 1000).toFixed(1)} s ` +
      `(${rate(CONTACTS / 2, r.firstStepMs)} recipients/s) — ${JSON.stringify(r.stats)}`,
  );

  // Two outbounds with a year behind them: every contact, and the first few.
  const withHistory = async (contacts) => {
    const o = await call("POST", "/outbounds", { prompt: "Invite customers to the spring service days" });
    const res = await svc.request("POST", "/dev/seed-outbound-history", {
      body: { workspaceId: ws, outboundId: o.id, contacts, days: 365 },
    });
    if (res.status !== 200) throw new Error(`history: ${res.status} ${JSON.stringify(res.body)}`);
    return o;
  };
  t = performance.now();
  const large = await withHistory(CONTACTS);
  const small = await withHistory(SMALL);
  console.log(
    `wrote a year of history for ${CONTACTS} and ${SMALL} recipients in ${((performance.now() - t) / 1000).toFixed(1)} s; ` +
      `the large outbound: ${JSON.stringify(await call("GET", `/outbounds/${large.id}/stats`))}`,
  );
  // The carrier's last deliveries land a moment after the last send.
  await sleep(5000);

  // Time to the whole answer, read and parsed, as the overview's fetch sees it.
  const timed = async (path) => {
    const t0 = performance.now();
    const res = await fetch(`${svc.apiUrl}${path}`, { headers: { cookie } });
    const text = await res.text();
    if (res.status !== 200) throw new Error(`${path}: ${res.status} ${text.slice(0, 200)}`);
    JSON.parse(text);
    return performance.now() - t0;
  };
  const endpoints = {
    stats: (id) => `/outbounds/${id}/stats`,
    daily: (id) => `/outbounds/${id}/stats/daily`,
    "status-breakdown": (id) => `/outbounds/${id}/stats/status-breakdown`,
  };
  const samples = {};
  for (const name of Object.keys(endpoints)) samples[name] = { large: [], small: [] };
  samples["all outbounds"] = { large: [] };
  for (const [, path] of Object.entries(endpoints)) await timed(path(large.id)); // warm up
  for (let i = 0; i < REQUESTS; i++) {
    for (const [name, path] of Object.entries(endpoints)) {
      samples[name].large.push(await timed(path(large.id)));
      samples[name].small.push(await timed(path(small.id)));
    }
    samples["all outbounds"].large.push(await timed("/outbounds/stats"));
  }
  const sortedOf = (xs) => [...xs].sort((a, b) => a - b);
  const rows = Object.entries(samples).map(([name, s]) => {
    const large99 = pct(sortedOf(s.large), 99);
    const row = {
      endpoint: name,
      [`p50 ms, ${CONTACTS}`]: +pct(sortedOf(s.large), 50).toFixed(1),
      [`p99 ms, ${CONTACTS}`]: +large99.toFixed(1),
    };
    if (s.small) {
      const small99 = pct(sortedOf(s.small), 99);
      row[`p99 ms, ${SMALL}`] = +small99.toFixed(1);
      row.ratio = +(large99 / small99).toFixed(2);
      row[`ratio ≤ ${RATIO_TARGET}`] = row.ratio <= RATIO_TARGET ? "yes" : "NO";
    } else {
      row[`p99 ms, ${SMALL}`] = "–";
      row.ratio = "–";
      row[`ratio ≤ ${RATIO_TARGET}`] = `(${CONTACTS / 2 + CONTACTS + SMALL} recipients in 3 outbounds)`;
    }
    row[`p99 < ${P99_TARGET_MS} ms`] = large99 < P99_TARGET_MS ? "yes" : "NO";
    return row;
  });
  console.table(rows);
} finally {
  await svc.stop();
}
