import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { request as httpRequest } from "node:http";
import { mkdtemp, readdir, rm, stat } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startService } from "../support/service.mjs";

// Contact import from file to contacts: upload, mapping, validation, values, the one
// confirmation, the job with its change log, cancellation, a stop in the middle, the
// size limit, and workspaces that never see each other's imports.
const ports = { apiPort: 14611, appPort: 14511 };
let svc, owner, operator, fields, dataDir;
before(async () => {
  dataDir = await mkdtemp(join(tmpdir(), "tessarind-imports-"));
  svc = await startService({ ...ports, dataDir, dev: false });
  owner = await svc.signIn("demo@example.com");
  operator = await svc.signIn("operator@example.com");
  const definitions = (await call(owner, "GET", "/facets?targetObjectType=contact")).body;
  fields = Object.fromEntries(definitions.map((d) => [d.key, d]));
});
after(async () => {
  await svc?.stop();
  await rm(dataDir, { recursive: true, force: true });
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const call = (cookie, method, path, body, headers) => svc.request(method, path, { cookie, body, headers });

async function upload(cookie, csv, fileName = "people.csv") {
  const form = new FormData();
  form.append("targetObjectType", "contact");
  form.append("file", new Blob([csv], { type: "text/csv" }), fileName);
  const res = await fetch(`${svc.apiUrl}/imports/upload`, { method: "POST", headers: { cookie }, body: form });
  return { status: res.status, body: await res.json() };
}

// Uploads and maps every column to its suggestion (or the fields named), then validates.
async function prepare(csv, mapping = {}) {
  const up = await upload(owner, csv);
  assert.equal(up.status, 200, JSON.stringify(up.body));
  const id = up.body.import.id;
  const { columns } = (await call(owner, "GET", `/imports/${id}`)).body;
  const choices = columns.map((c) => {
    const field = mapping[c.columnHeader] ?? c.suggestedFacetDefinitionId;
    return field
      ? { id: c.id, facetDefinitionId: field, status: "mapped" }
      : { id: c.id, facetDefinitionId: null, status: "skipped" };
  });
  const saved = await call(owner, "PATCH", `/imports/${id}/columns`, { columns: choices });
  assert.equal(saved.status, 200, JSON.stringify(saved.body));
  const validated = await call(owner, "POST", `/imports/${id}/validate`);
  assert.equal(validated.status, 200, JSON.stringify(validated.body));
  return { id, columns: validated.body.columns, import: validated.body.import };
}

// A file of `megabytes` streamed a megabyte at a time (no such string is ever built).
// With `waitForAnswer`, only its first megabyte is sent until the service answers,
// and the rest never is: the answer then came from the request's head alone.
function streamUpload({ cookie, megabytes, waitForAnswer = false }) {
  const boundary = "----tessarind-test";
  const head = Buffer.from(
    `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="huge.csv"\r\nContent-Type: text/csv\r\n\r\nEmail\r\n`,
  );
  const tail = Buffer.from(`\r\n--${boundary}--\r\n`);
  const chunk = Buffer.alloc(1024 * 1024, "a@example.com\r\n");
  return new Promise((resolve, reject) => {
    const req = httpRequest(
      `${svc.apiUrl}/imports/upload`,
      {
        method: "POST",
        headers: {
          ...(cookie ? { cookie } : {}),
          "content-type": `multipart/form-data; boundary=${boundary}`,
          "content-length": head.length + chunk.length * megabytes + tail.length,
        },
      },
      (res) => {
        let text = "";
        res.on("data", (d) => (text += d));
        res.on("end", () => {
          resolve({ code: res.statusCode, text, stored: readdir(join(dataDir, "imports")) });
          if (waitForAnswer) req.destroy();
        });
      },
    );
    req.on("error", (e) => (waitForAnswer && e.code === "ECONNRESET" ? undefined : reject(e)));
    req.write(head);
    if (waitForAnswer) return req.write(chunk);
    let sent = 0;
    const more = () => {
      while (sent < megabytes) {
        sent++;
        if (!req.write(chunk)) return req.once("drain", more);
      }
      req.end(tail);
    };
    more();
  });
}

async function finished(id, { timeoutMs = 60000 } = {}) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const detail = (await call(owner, "GET", `/imports/${id}`)).body.import;
    if (["completed", "failed", "cancelled"].includes(detail.status)) return detail;
    if (Date.now() > end) throw new Error(`import still ${detail.status} after ${timeoutMs} ms`);
    await sleep(100);
  }
}

async function contactsWhere(key, value) {
  const filters = JSON.stringify([{ facetDefinitionId: fields[key].id, operator: "eq", value }]);
  return (await call(owner, "GET", `/contacts?limit=50&facetFilters=${encodeURIComponent(filters)}`)).body.items;
}

test("a file goes from upload through mapping and review to contacts in the change log", async () => {
  const demoContact = (await call(owner, "GET", "/contacts?limit=100")).body.items.find((c) => c.email);
  const csv =
    "\uFEFFFirst Name;Last Name;E-mail Address;Type;Note\r\n" +
    `Rosa;Diaz;rosa.diaz@example.com;Customer;"likes mornings; calls first"\r\n` +
    `Gus;;gus@;lead;"two\r\nlines"\r\n` +
    "\r\n" +
    `Again;;${demoContact.email.toUpperCase()};;\r\n`;
  const up = await upload(owner, csv, "../../escape me.csv");
  assert.equal(up.status, 200, JSON.stringify(up.body));
  const imp = up.body.import;
  assert.equal(imp.status, "pending_mapping");
  assert.equal(imp.fileName, "../../escape me.csv", "the name is kept as text only");
  assert.equal(imp.totalRows, 3);
  const stored = await readdir(join(dataDir, "imports"));
  assert.ok(stored.includes(`${imp.id}.csv`), "kept under a generated name");
  assert.ok(stored.every((f) => !f.includes("escape")));
  assert.equal(
    (await stat(join(dataDir, "imports", `${imp.id}.csv`))).mode & 0o777,
    0o600,
    "only the service reads it",
  );

  const detail = (await call(owner, "GET", `/imports/${imp.id}`)).body;
  const byHeader = Object.fromEntries(detail.columns.map((c) => [c.columnHeader, c]));
  assert.deepEqual(Object.keys(byHeader), ["First Name", "Last Name", "E-mail Address", "Type", "Note"]);
  assert.equal(byHeader["E-mail Address"].suggestedFacetDefinitionId, fields.email.id);
  assert.equal(byHeader["First Name"].suggestedFacetDefinitionId, fields.first_name.id);
  assert.equal(byHeader.Note.suggestedFacetDefinitionId, null);

  const preview = (await call(owner, "GET", `/imports/${imp.id}/preview?limit=20`)).body.rows;
  assert.equal(preview.length, 3);
  const noteOf = (row) => row.cells.find((c) => c.importColumnId === byHeader.Note.id).rawValue;
  assert.equal(noteOf(preview[0]), "likes mornings; calls first");
  assert.equal(noteOf(preview[1]), "two\r\nlines");

  // One field for two columns is refused, as is a field of another kind.
  const twice = await call(owner, "PATCH", `/imports/${imp.id}/columns`, {
    columns: [
      { id: byHeader["First Name"].id, facetDefinitionId: fields.first_name.id, status: "mapped" },
      { id: byHeader["Last Name"].id, facetDefinitionId: fields.first_name.id, status: "mapped" },
    ],
  });
  assert.equal(twice.status, 400);
  const choices = detail.columns.map((c) =>
    c.suggestedFacetDefinitionId
      ? { id: c.id, facetDefinitionId: c.suggestedFacetDefinitionId, status: "mapped" }
      : { id: c.id, facetDefinitionId: null, status: "skipped" },
  );
  assert.equal((await call(owner, "PATCH", `/imports/${imp.id}/columns`, { columns: choices })).status, 200);
  assert.equal(
    (await call(owner, "POST", `/imports/${imp.id}/confirm`, { duplicateStrategy: "skip" })).status,
    409,
    "nothing starts before review",
  );
  const validated = (await call(owner, "POST", `/imports/${imp.id}/validate`)).body;
  assert.equal(validated.import.status, "pending_review");
  const email = validated.columns.find((c) => c.columnHeader === "E-mail Address");
  assert.equal(email.validCellCount, 2);
  assert.equal(email.failedCellCount, 1);
  const values = (await call(owner, "GET", `/imports/${imp.id}/columns/${email.id}/values`)).body;
  assert.equal(values.column.columnHeader, "E-mail Address");
  const bad = values.values.find((v) => v.rawValue === "gus@");
  assert.equal(bad.status, "failed");
  assert.match(bad.errorMessage, /not a valid e-mail address/);
  assert.equal(bad.rowCount, 1);
  const type = validated.columns.find((c) => c.columnHeader === "Type");
  const typeValues = (await call(owner, "GET", `/imports/${imp.id}/columns/${type.id}/values`)).body.values;
  assert.deepEqual(typeValues.map((v) => [v.rawValue, v.status]).sort(), [
    ["Customer", "valid"],
    ["lead", "valid"],
  ]);

  const head = await svc.logHead(owner);
  const confirmed = await call(owner, "POST", `/imports/${imp.id}/confirm`, {
    duplicateStrategy: "update",
    createMissingSelectOptions: false,
  });
  assert.equal(confirmed.status, 200, JSON.stringify(confirmed.body));
  const done = await finished(imp.id);
  assert.equal(done.status, "completed");
  assert.deepEqual([done.processedRows, done.succeededRows, done.failedRows, done.skippedRows], [3, 2, 1, 0]);

  const [rosa] = await contactsWhere("email", "rosa.diaz@example.com");
  assert.equal(rosa.firstName, "Rosa");
  assert.equal(rosa.facetValues.find((v) => v.facetDefinitionId === fields.type.id)?.valueText, "customer");
  const updated = (await call(owner, "GET", `/contacts/${demoContact.id}`)).body;
  assert.equal(updated.firstName, "Again", "the duplicate by e-mail was updated, not copied");
  const changes = [];
  for (let cursor = head; ;) {
    const page = (await call(owner, "GET", `/sync?cursor=${cursor}&limit=1000`)).body;
    changes.push(...page.entries);
    cursor = page.cursor;
    if (!page.hasMore) break;
  }
  assert.ok(changes.some((e) => e.table === "contact" && e.data?.id === rosa.id));
  assert.ok(changes.some((e) => e.table === "facetValue" && e.data?.targetObjectId === rosa.id));
  assert.ok(
    changes.some((e) => e.table === "contact" && e.data?.id === demoContact.id && e.data.firstName === "Again"),
  );

  const history = (await call(owner, "GET", "/imports?limit=50")).body;
  assert.equal(history[0].id, imp.id, "newest first");
  const demoHistory = Object.fromEntries(history.map((i) => [i.fileName, i]));
  assert.equal(demoHistory["trade-show-leads.csv"].status, "completed", "the demo's past imports");
  assert.equal(demoHistory["old-crm-export.csv"].status, "failed");
  assert.match(demoHistory["old-crm-export.csv"].failureReason, /archived/);
  assert.ok(
    (await call(owner, "GET", "/imports?limit=50&status=completed")).body.every((i) => i.status === "completed"),
  );
});

test("of two confirmations at once exactly one starts the job", async () => {
  const { id } = await prepare("Email\none@example.com\ntwo@example.com\n");
  const answers = await Promise.all(
    ["a", "b"].map((key) =>
      call(owner, "POST", `/imports/${id}/confirm`, { duplicateStrategy: "skip" }, { "idempotency-key": key }),
    ),
  );
  assert.deepEqual(answers.map((a) => a.status).sort(), [200, 409]);
  assert.equal((await finished(id)).succeededRows, 2);
  assert.equal((await call(owner, "POST", `/imports/${id}/cancel`)).status, 409, "an ended import stays ended");
});

test("files that are not CSV with a header row are refused; beyond 50 MB nothing is kept", async () => {
  for (const [csv, message] of [
    ["", /empty/],
    ["\n\n\n", /header/],
    ["\u0000\u0001\u0002PNG binary\u0000", /not a CSV/],
  ]) {
    const res = await upload(owner, csv);
    assert.equal(res.status, 400, csv);
    assert.match(res.body.message, message);
  }
  const before = (await readdir(join(dataDir, "imports"))).sort();
  // 51 MB streamed a megabyte at a time: no such string is ever built.
  const status = await streamUpload({ cookie: owner, megabytes: 51 });
  assert.equal(status.code, 413);
  assert.match(JSON.parse(status.text).message, /larger than 50 MB/);
  assert.deepEqual((await readdir(join(dataDir, "imports"))).sort(), before, "nothing of it was kept");
});

test(
  "an upload without a valid session is refused from its head, before any of the file is written",
  { timeout: 30000 },
  async () => {
    const before = (await readdir(join(dataDir, "imports"))).sort();
    for (const cookie of [undefined, "tessarind.session_token=forged"]) {
      const answer = await streamUpload({ cookie, megabytes: 20, waitForAnswer: true });
      assert.equal(answer.code, 401, answer.text);
      assert.deepEqual((await answer.stored).sort(), before, "nothing of it was written");
    }
  },
);

test("another workspace gets 404 for every import of this one", async () => {
  const { id, columns } = await prepare("Email\nsomeone@example.com\n");
  const created = await call(operator, "POST", "/auth/organization/create", { name: "Import Lab", slug: "import-lab" });
  assert.equal(created.status, 200);
  assert.equal(
    (await call(operator, "POST", "/auth/organization/set-active", { organizationId: created.body.id })).status,
    200,
  );
  for (const [method, path, body] of [
    ["GET", `/imports/${id}`],
    ["GET", `/imports/${id}/preview`],
    ["GET", `/imports/${id}/columns/${columns[0].id}/values`],
    ["PATCH", `/imports/${id}/columns`, { columns: [] }],
    ["POST", `/imports/${id}/validate`],
    ["POST", `/imports/${id}/confirm`, { duplicateStrategy: "skip" }],
    ["POST", `/imports/${id}/cancel`],
  ])
    assert.equal((await call(operator, method, path, body)).status, 404, `${method} ${path}`);
  assert.deepEqual((await call(operator, "GET", "/imports")).body, []);
  assert.equal((await call(owner, "GET", `/imports/${id}`)).body.import.status, "pending_review", "untouched");
});

function bigFile(rows, prefix) {
  let csv = "First Name,Email\n";
  for (let i = 0; i < rows; i++) csv += `P${i},${prefix}${i}@example.com\n`;
  return csv;
}

test("a running import stops at its next batch when cancelled", async () => {
  const { id } = await prepare(bigFile(5000, "cancel"));
  assert.equal((await call(owner, "POST", `/imports/${id}/confirm`, { duplicateStrategy: "create" })).status, 200);
  for (;;) {
    const detail = (await call(owner, "GET", `/imports/${id}`)).body.import;
    if (detail.processedRows > 0) break;
    await sleep(20);
  }
  assert.equal((await call(owner, "POST", `/imports/${id}/cancel`)).status, 200);
  await sleep(300);
  const stopped = (await call(owner, "GET", `/imports/${id}`)).body.import;
  assert.equal(stopped.status, "cancelled");
  assert.ok(stopped.processedRows < 5000, `${stopped.processedRows} rows`);
  const again = (await call(owner, "GET", `/imports/${id}`)).body.import;
  assert.equal(again.processedRows, stopped.processedRows, "nothing more after the stop");
  const count = (
    await call(
      owner,
      "GET",
      `/contacts/count?facetFilters=${encodeURIComponent(JSON.stringify([{ facetDefinitionId: fields.email.id, operator: "like", value: "cancel%" }]))}`,
    )
  ).body.count;
  assert.equal(count, stopped.succeededRows, "the rows counted are the contacts written");
});

test("an import cut short by a kill goes on after a restart and writes every row once", async () => {
  const rows = 3000;
  const { id } = await prepare(bigFile(rows, "resume"));
  assert.equal((await call(owner, "POST", `/imports/${id}/confirm`, { duplicateStrategy: "skip" })).status, 200);
  for (;;) {
    const detail = (await call(owner, "GET", `/imports/${id}`)).body.import;
    if (detail.processedRows >= 1000) break;
    await sleep(20);
  }
  process.kill(svc.pid, "SIGKILL");
  await svc.exited();
  svc = await startService({ ...ports, dataDir, dev: false });
  const resumed = (await call(owner, "GET", `/imports/${id}`)).body.import;
  assert.ok(["processing", "completed"].includes(resumed.status), resumed.status);
  assert.ok(resumed.processedRows < rows || resumed.status === "completed");
  const done = await finished(id, { timeoutMs: 120000 });
  assert.equal(done.status, "completed");
  assert.deepEqual([done.processedRows, done.succeededRows, done.skippedRows, done.failedRows], [rows, rows, 0, 0]);
  const filters = JSON.stringify([{ facetDefinitionId: fields.email.id, operator: "like", value: "resume%" }]);
  const count = (await call(owner, "GET", `/contacts/count?facetFilters=${encodeURIComponent(filters)}`)).body.count;
  assert.equal(count, rows, "every row exactly once");
});

test("the sample file offered to people imports with its awkward rows explained", async () => {
  const sample = await fetch(`${svc.apiUrl}/imports/sample-file`, { headers: { cookie: owner } });
  assert.equal(sample.status, 200);
  assert.match(sample.headers.get("content-type"), /^text\/csv/);
  const csv = await sample.text();
  const { id, columns, import: imp } = await prepare(csv);
  assert.equal(imp.totalRows, 20);
  const email = columns.find((c) => c.columnHeader === "Email");
  const bad = (await call(owner, "GET", `/imports/${id}/columns/${email.id}/values`)).body.values.filter(
    (v) => v.status === "failed",
  );
  assert.deepEqual(
    bad.map((v) => v.rawValue),
    ["harper.quinn@"],
  );
  const type = columns.find((c) => c.columnHeader === "Type");
  assert.equal(type.failedCellCount, 0, "types given by label or value in any case");
  assert.equal((await call(owner, "POST", `/imports/${id}/confirm`, { duplicateStrategy: "update" })).status, 200);
  const done = await finished(id);
  assert.deepEqual([done.succeededRows, done.failedRows, done.skippedRows], [19, 1, 0]);
  const [bianca] = await contactsWhere("email", "bianca.moreno@example.net");
  assert.equal(bianca.facetValues.find((v) => v.facetDefinitionId === fields.type.id)?.valueText, "customer");
  const [marcus] = await contactsWhere("email", "marcus.oyelaran@example.net");
  assert.equal(marcus.phoneNumber, "+15125550183");
});
