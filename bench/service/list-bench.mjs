// Latency of the contacts list over 100,000 contacts that each hold a field value:
// a page of 50 filtered by two conditions (first name, a column; "Load tier", a stored
// value) against the same page unfiltered, sequentially, in one run; and the second
// page of each through its cursor.
// Usage: node bench/service/list-bench.mjs [--contacts N] [--requests N]
// Targets: filtered p99 under 25 ms, filtered p99 within 2x of unfiltered.
import { startService } from "../../tests/support/service.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const CONTACTS = arg("contacts", 100_000);
const REQUESTS = arg("requests", 400);
const LIMIT = 50;

const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const summary = (name, latencies, rows) => {
  const s = [...latencies].sort((a, b) => a - b);
  return { name, requests: s.length, rows, "p50 ms": +pct(s, 50).toFixed(2), "p99 ms": +pct(s, 99).toFixed(2) };
};

const svc = await startService({ apiPort: 14561, appPort: 14461, demo: true, dev: true });
try {
  const cookie = await svc.signIn("demo@example.com");
  const ws = (await svc.request("GET", "/auth/get-session", { cookie })).body.session.activeOrganizationId;

  let t = performance.now();
  let tier;
  for (let left = CONTACTS; left > 0; left -= 20_000) {
    const res = await svc.request("POST", "/dev/seed-contacts", {
      body: { workspaceId: ws, count: Math.min(20_000, left), withFields: true },
    });
    if (res.status !== 200) throw new Error(`seeding failed: ${res.status} ${JSON.stringify(res.body)}`);
    tier = res.body.tierFacetDefinitionId;
  }
  console.log(`seeded ${CONTACTS} contacts with field values in ${((performance.now() - t) / 1000).toFixed(1)} s`);

  const definitions = (await svc.request("GET", "/facets?targetObjectType=contact", { cookie })).body;
  const firstName = definitions.find((d) => d.key === "first_name").id;
  const filters = JSON.stringify([
    { facetDefinitionId: firstName, operator: "eq", value: "Avery" },
    { facetDefinitionId: tier, operator: "eq", value: "gold" },
  ]);
  const queries = {
    unfiltered: `/contacts?limit=${LIMIT}`,
    filtered: `/contacts?limit=${LIMIT}&facetFilterLogic=and&facetFilters=${encodeURIComponent(filters)}`,
  };
  const total = (await svc.request("GET", `/contacts/count?facetFilters=${encodeURIComponent(filters)}`, { cookie }))
    .body.count;
  console.log(`the filter matches ${total} contacts`);

  const get = async (path) => {
    const t0 = performance.now();
    const res = await svc.request("GET", path, { cookie });
    const ms = performance.now() - t0;
    if (res.status !== 200) throw new Error(`${path}: ${res.status} ${JSON.stringify(res.body)}`);
    return { ms, body: res.body };
  };
  const second = {};
  for (const [name, path] of Object.entries(queries)) {
    for (let i = 0; i < 20; i++) await get(path); // warm the statement cache and the pages
    second[name] = `${path}&after=${encodeURIComponent((await get(path)).body.pageInfo.after)}`;
  }
  // Interleaved, so both queries see the same machine.
  const runs = Object.fromEntries(
    [...Object.keys(queries), "unfiltered page 2", "filtered page 2"].map((k) => [k, { ms: [], rows: 0 }]),
  );
  for (let i = 0; i < REQUESTS; i++) {
    for (const [name, path] of [
      ["unfiltered", queries.unfiltered],
      ["filtered", queries.filtered],
      ["unfiltered page 2", second.unfiltered],
      ["filtered page 2", second.filtered],
    ]) {
      const { ms, body } = await get(path);
      runs[name].ms.push(ms);
      runs[name].rows = body.items.length;
    }
  }
  const rows = Object.entries(runs).map(([name, r]) => summary(name, r.ms, r.rows));
  console.table(rows);
  const p99 = (name) => rows.find((r) => r.name === name)["p99 ms"];
  console.log(
    `filtered p99 ${p99("filtered")} ms (target < 25 ms); filtered/unfiltered p99 ratio ${(p99("filtered") / p99("unfiltered")).toFixed(2)} (target <= 2)`,
  );
} finally {
  await svc.stop();
}
