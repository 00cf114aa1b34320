// The opportunities screens over a big book against a small one, in one run: the
// board's first rows (100 of one pipeline) and the table's first page (25) in a
// workspace of 100,000 opportunities against one of 100, and a card's move (the
// stage PATCH) followed by the board's reload, in both.
// Usage: node bench/service/opportunities-bench.mjs [--opportunities N] [--requests N]
// Targets: each p99 over 100,000 within 1.3x of the same over 100.
import { startService } from "../../tests/support/service.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const BIG = arg("opportunities", 100_000);
const SMALL = 100;
const REQUESTS = arg("requests", 1000);
const TARGET = 1.3;

const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const stats = (ms) => {
  const s = [...ms].sort((a, b) => a - b);
  return { p50: +pct(s, 50).toFixed(2), p99: +pct(s, 99).toFixed(2) };
};

const svc = await startService({ apiPort: 14596, appPort: 14496, demo: true, dev: true });
try {
  // Two workspaces of the operator, each in a session of its own.
  const books = {};
  for (const [name, size] of [
    ["small", SMALL],
    ["big", BIG],
  ]) {
    const cookie = await svc.signIn("operator@example.com");
    const org = await svc.request("POST", "/auth/organization/create", {
      cookie,
      body: { name: `Bench ${name}`, slug: `bench-${name}` },
    });
    if (org.status !== 200) throw new Error(`workspace: ${org.status} ${JSON.stringify(org.body)}`);
    await svc.request("POST", "/auth/organization/set-active", { cookie, body: { organizationId: org.body.id } });
    const t = performance.now();
    for (let left = size; left > 0; left -= 20_000) {
      const res = await svc.request("POST", "/dev/seed-opportunities", {
        body: { workspaceId: org.body.id, count: Math.min(20_000, left) },
      });
      if (res.status !== 200) throw new Error(`seeding failed: ${res.status} ${JSON.stringify(res.body)}`);
    }
    console.log(`seeded ${size} opportunities in ${((performance.now() - t) / 1000).toFixed(1)} s`);
    const stages = (await svc.request("GET", "/opportunities/stages?pipelineId=_null", { cookie })).body;
    books[name] = { cookie, stages };
  }

  const get = async (cookie, path) => {
    const t0 = performance.now();
    const res = await svc.request("GET", path, { cookie });
    const ms = performance.now() - t0;
    if (res.status !== 200) throw new Error(`${path}: ${res.status} ${JSON.stringify(res.body)}`);
    return { ms, body: res.body };
  };
  const board = "/opportunities?pipelineId=_null&limit=100";
  const table = "/opportunities?pipelineId=_null&limit=25";
  for (const { cookie } of Object.values(books)) for (let i = 0; i < 20; i++) await get(cookie, board);

  const runs = {};
  const record = (name, ms) => (runs[name] ??= []).push(ms);
  for (let i = 0; i < REQUESTS; i++) {
    for (const [name, { cookie, stages }] of Object.entries(books)) {
      const first = await get(cookie, board);
      record(`board ${name}`, first.ms);
      record(`table ${name}`, (await get(cookie, table)).ms);
      // The drop: the card moves to the next column, and the board loads again.
      const card = first.body.items[i % first.body.items.length];
      const next = stages[(stages.findIndex((s) => s.id === card.opportunityStageId) + 1) % stages.length];
      const t0 = performance.now();
      const moved = await svc.request("PATCH", `/opportunities/${card.id}`, {
        cookie,
        body: { opportunityStageId: next.id },
      });
      if (moved.status !== 200) throw new Error(`move: ${moved.status} ${JSON.stringify(moved.body)}`);
      await get(cookie, board);
      record(`move and reload ${name}`, performance.now() - t0);
    }
  }

  const rows = [];
  for (const what of ["board", "table", "move and reload"]) {
    const small = stats(runs[`${what} small`]);
    const big = stats(runs[`${what} big`]);
    const ratio = big.p99 / small.p99;
    rows.push({
      what,
      [`p50 ms (${SMALL})`]: small.p50,
      [`p99 ms (${SMALL})`]: small.p99,
      [`p50 ms (${BIG})`]: big.p50,
      [`p99 ms (${BIG})`]: big.p99,
      "p99 ratio": +ratio.toFixed(2),
      target: `<= ${TARGET}`,
      met: ratio <= TARGET ? "yes" : "NO",
    });
  }
  console.table(rows);
  for (const r of rows)
    console.log(
      `${r.what}: p99 ${r[`p99 ms (${BIG})`]} ms over ${BIG} against ${r[`p99 ms (${SMALL})`]} ms over ${SMALL}, ratio ${r["p99 ratio"]} (target <= ${TARGET})`,
    );
} finally {
  await svc.stop();
}
