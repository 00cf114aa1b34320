// A contact import of a generated 100,000-row, 12-column file, from upload to completed,
// against the real service:
//   - rows per second, upload to completed, against the same rows written straight into the
//     service's tables (contacts and facet_values) in one transaction by the sqlite3 shell:
//     the limit (target ≥ 0.25×);
//   - the service's peak memory (VmHWM) against the file's size (target ≤ 3×), both as the
//     whole process and as the growth over its peak before the upload;
//   - another endpoint's p99 (a page of the contact list) while the job runs (target < 100 ms).
//   node bench/import/import-bench.mjs [--rows N]
// Uses ports 14631 and 14531, build/bin/tessarind-service and the sqlite3 shell.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { startService } from "../../tests/support/service.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const ROWS = arg("rows", 100_000);
const TARGET_RATE = 0.25;
const TARGET_MEMORY = 3;
const TARGET_P99_MS = 100;

const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessarind-bench-import-"));
const csvPath = path.join(dataDir, "bench.csv");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};

// Twelve columns: the four built-in ones, the type, and seven fields of other types.
const custom = [
  { key: "company", label: "Company", dataType: "text" },
  { key: "notes", label: "Notes", dataType: "text" },
  { key: "score", label: "Score", dataType: "number" },
  { key: "budget", label: "Budget", dataType: "currency", configJson: { currencyCode: "USD" } },
  { key: "newsletter", label: "Newsletter", dataType: "boolean" },
  { key: "renewal", label: "Renewal", dataType: "date" },
  {
    key: "tags",
    label: "Tags",
    dataType: "multi_select",
    configJson: {
      options: ["vip", "wholesale", "retail", "online"].map((v, i) => ({
        label: v,
        value: v,
        color: "blue",
        order: i,
      })),
    },
  },
];
const header = ["First Name", "Last Name", "Email", "Phone", "Type", ...custom.map((f) => f.label)];
const types = ["Lead", "Customer", "Churned"];
const tags = ["vip", "wholesale", "retail", "online"];
{
  const out = fs.createWriteStream(csvPath);
  out.write(header.join(",") + "\n");
  for (let i = 0; i < ROWS; i++) {
    const line = [
      `First${i}`,
      `Last${i % 977}`,
      `person${i}@bench.example.com`,
      `+1 512 ${String(200 + (i % 700)).padStart(3, "0")} ${String(i % 10000).padStart(4, "0")}`,
      types[i % 3],
      `"Company ${i % 5000}, Inc."`,
      `"Met at event ${i % 40}; follow up"`,
      String(i % 1000),
      `$${(i % 5000) + 0.5}`,
      i % 2 ? "yes" : "no",
      `2027-${String((i % 12) + 1).padStart(2, "0")}-${String((i % 28) + 1).padStart(2, "0")}`,
      `"${tags[i % 4]};${tags[(i + 1) % 4]}"`,
    ].join(",");
    if (!out.write(line + "\n")) await new Promise((r) => out.once("drain", r));
  }
  await new Promise((r) => out.end(r));
}
const fileBytes = fs.statSync(csvPath).size;
console.log(`file: ${ROWS} rows, ${header.length} columns, ${(fileBytes / 1e6).toFixed(1)} MB`);

const svc = await startService({
  demo: true,
  dev: false,
  apiPort: 14631,
  appPort: 14531,
  dataDir: path.join(dataDir, "svc"),
});
const vmHwm = () => {
  const m = fs.readFileSync(`/proc/${svc.pid}/status`, "utf8").match(/VmHWM:\s+(\d+) kB/);
  return Number(m[1]) * 1024;
};
// The service's CPU time (user and system), in seconds: on a busy machine the wall
// clock mostly tells how busy the others are.
const cpuSeconds = () => {
  const fields = fs.readFileSync(`/proc/${svc.pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100;
};
async function call(cookie, method, pathname, body) {
  const res = await svc.request(method, pathname, { cookie, body });
  if (res.status !== 200) throw new Error(`${method} ${pathname}: ${res.status} ${JSON.stringify(res.body)}`);
  return res.body;
}
try {
  const cookie = await svc.signIn("operator@example.com");
  const ws = await call(cookie, "POST", "/auth/organization/create", { name: "Import Bench", slug: "import-bench" });
  await call(cookie, "POST", "/auth/organization/set-active", { organizationId: ws.id });
  for (const f of custom)
    await call(cookie, "POST", "/facets", { ...f, targetObjectType: "contact", required: false, showOnForm: false });

  const hwmBefore = vmHwm();
  // Another reader all along: a page of the contact list, one request after another,
  // each counted in the phase it began in.
  let phase = "upload";
  let reading = true;
  const latencies = { upload: [], validate: [], job: [] };
  const reader = (async () => {
    while (reading) {
      const during = phase;
      const t = performance.now();
      await call(cookie, "GET", "/contacts?limit=25");
      latencies[during].push(performance.now() - t);
      await sleep(20);
    }
  })();
  const started = performance.now();
  const cpuStarted = cpuSeconds();
  const form = new FormData();
  form.append("targetObjectType", "contact");
  form.append("file", new Blob([fs.readFileSync(csvPath)], { type: "text/csv" }), "bench.csv");
  const up = await fetch(`${svc.apiUrl}/imports/upload`, { method: "POST", headers: { cookie }, body: form });
  if (up.status !== 200) throw new Error(`upload: ${up.status} ${await up.text()}`);
  const { import: imp } = await up.json();
  const uploaded = performance.now();
  const cpuUploaded = cpuSeconds();
  phase = "validate";
  const { columns } = await call(cookie, "GET", `/imports/${imp.id}`);
  const unmatched = columns.filter((c) => !c.suggestedFacetDefinitionId).map((c) => c.columnHeader);
  if (unmatched.length) throw new Error(`no suggestion for ${unmatched.join(", ")}`);
  await call(cookie, "PATCH", `/imports/${imp.id}/columns`, {
    columns: columns.map((c) => ({ id: c.id, facetDefinitionId: c.suggestedFacetDefinitionId, status: "mapped" })),
  });
  await call(cookie, "POST", `/imports/${imp.id}/validate`);
  const validated = performance.now();
  const cpuValidated = cpuSeconds();
  phase = "job";
  await call(cookie, "POST", `/imports/${imp.id}/confirm`, { duplicateStrategy: "create" });
  const confirmed = performance.now();
  let done;
  for (;;) {
    done = (await call(cookie, "GET", `/imports/${imp.id}`)).import;
    if (done.status !== "processing") break;
    await sleep(200);
  }
  const finished = performance.now();
  const cpuFinished = cpuSeconds();
  reading = false;
  await reader;
  const hwmAfter = vmHwm();
  // The same reader once the job is over, for comparison.
  const idle = [];
  for (let i = 0; i < 100; i++) {
    const t = performance.now();
    await call(cookie, "GET", "/contacts?limit=25");
    idle.push(performance.now() - t);
  }
  if (done.status !== "completed" || done.succeededRows !== ROWS)
    throw new Error(`import ended ${done.status}: ${JSON.stringify(done)}`);
  await svc.stop();

  // The limit: the same rows into a copy of the service's own tables, one transaction.
  const db = path.join(dataDir, "limit.sqlite");
  const schema = execFileSync(
    "sqlite3",
    [path.join(dataDir, "svc/service.sqlite"), ".schema contacts", ".schema facet_values"],
    {
      encoding: "utf8",
    },
  );
  const now = "'2026-01-01T00:00:00.000Z'";
  const value = (column, expr, key) =>
    `INSERT INTO facet_values (id, object, workspaceId, syncVersion, createdAt, updatedAt, facetDefinitionId, targetObjectType, targetObjectId, resolvedAt, ${column}) SELECT 'fv_${key}_' || rowid, 'facetValue', 'ws', rowid, ${now}, ${now}, 'fd_${key}', 'contact', 'ct_' || rowid, ${now}, ${expr} FROM src;`;
  const script = [
    schema,
    ".mode csv",
    `.import ${csvPath} src`,
    ".timer on",
    "BEGIN;",
    `INSERT INTO contacts (id, object, workspaceId, syncVersion, createdAt, updatedAt, contactAgentStatus, firstName, lastName, email, phoneNumber) SELECT 'ct_' || rowid, 'contact', 'ws', rowid, ${now}, ${now}, 'idle', "First Name", "Last Name", lower(Email), replace(Phone, ' ', '') FROM src;`,
    value("valueText", "Type", "type"),
    value("valueText", "Company", "company"),
    value("valueText", "Notes", "notes"),
    value("valueNumber", "CAST(Score AS REAL)", "score"),
    value("valueNumber", "CAST(substr(Budget, 2) AS REAL)", "budget"),
    value("valueBoolean", "Newsletter = 'yes'", "newsletter"),
    value("valueDate", "Renewal", "renewal"),
    value(
      "valueTextArray",
      "json_array(substr(Tags, 1, instr(Tags, ';') - 1), substr(Tags, instr(Tags, ';') + 1))",
      "tags",
    ),
    "COMMIT;",
  ].join("\n");
  const timing = execFileSync("sqlite3", [db], { input: script, encoding: "utf8" });
  // What the job wrote for each row, counted rather than timed: change-log entries
  // (each a record written through the one write path) and activities.
  const [logEntries, activities] = execFileSync(
    "sqlite3",
    [
      path.join(dataDir, "svc/service.sqlite"),
      `SELECT count(*) FROM change_log WHERE workspaceId = '${ws.id.replace(/'/g, "''")}';`,
      `SELECT count(*) FROM audit_activities WHERE workspaceId = '${ws.id.replace(/'/g, "''")}';`,
    ],
    { encoding: "utf8" },
  )
    .trim()
    .split("\n")
    .map(Number);
  const limitSeconds = [...timing.matchAll(/Run Time: real ([\d.]+)/g)].reduce((s, m) => s + Number(m[1]), 0);
  const limitCpu = [...timing.matchAll(/user ([\d.]+) sys ([\d.]+)/g)].reduce(
    (s, m) => s + Number(m[1]) + Number(m[2]),
    0,
  );

  const importSeconds = (finished - started) / 1000;
  const rate = ROWS / importSeconds;
  const limitRate = ROWS / limitSeconds;
  const p99 = percentile(latencies.job, 99);
  const fmt = (n) => Math.round(n).toLocaleString("en-US");
  console.log(
    `phases: upload ${((uploaded - started) / 1000).toFixed(1)} s, map and validate ${((validated - uploaded) / 1000).toFixed(1)} s, ` +
      `job ${((finished - confirmed) / 1000).toFixed(1)} s`,
  );
  console.log(
    `written per row: ${(logEntries / ROWS).toFixed(1)} change-log entries, ${(activities / ROWS).toFixed(1)} activities`,
  );
  // The service's CPU per phase (the reader's requests included), against the limit's.
  const cpuTotal = cpuFinished - cpuStarted;
  console.log(
    `service CPU: upload ${(cpuUploaded - cpuStarted).toFixed(1)} s, map and validate ${(cpuValidated - cpuUploaded).toFixed(1)} s, ` +
      `job ${(cpuFinished - cpuValidated).toFixed(1)} s = ${((cpuTotal * 1e6) / ROWS).toFixed(0)} µs a row; ` +
      `the limit ${limitCpu.toFixed(1)} s = ${((limitCpu * 1e6) / ROWS).toFixed(0)} µs a row (${(limitCpu / cpuTotal).toFixed(3)}× by CPU)`,
  );
  console.log(
    `rows per second: ${fmt(rate)} (import, upload to completed) / ${fmt(limitRate)} (straight into the tables) = ${(rate / limitRate).toFixed(3)}×  target ≥ ${TARGET_RATE}×`,
  );
  console.log(
    `peak memory: ${(hwmAfter / 1e6).toFixed(1)} MB = ${(hwmAfter / fileBytes).toFixed(2)}× the file (${((hwmAfter - hwmBefore) / 1e6).toFixed(1)} MB = ${((hwmAfter - hwmBefore) / fileBytes).toFixed(2)}× over the peak before the upload)  target ≤ ${TARGET_MEMORY}×`,
  );
  const summary = (values) =>
    values.length
      ? `p50 ${percentile(values, 50).toFixed(1)} ms, p99 ${percentile(values, 99).toFixed(1)} ms, max ${Math.max(...values).toFixed(1)} ms over ${values.length} requests`
      : "no request";
  console.log(
    `GET /contacts?limit=25 during the job: ${summary(latencies.job)} (after it: p50 ${percentile(idle, 50).toFixed(1)} ms, p99 ${percentile(idle, 99).toFixed(1)} ms)  target p99 < ${TARGET_P99_MS} ms`,
  );
  console.log(
    `  during the upload: ${summary(latencies.upload)}; during mapping and validation: ${summary(latencies.validate)}`,
  );
} finally {
  await svc.stop();
  fs.rmSync(dataDir, { recursive: true, force: true });
}
