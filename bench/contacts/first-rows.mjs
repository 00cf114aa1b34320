// Time from opening /contacts to its first rows on screen, in headless Chromium against
// the real service and the built user interface: a workspace with 100 contacts against
// one with 100,000, in one run. Each workspace has its own browser profile, warmed up
// first (the code is cached and the local store has caught up); then page loads
// alternate between the two, so that a busy moment of the machine falls on both, each
// timed from navigation start to the animation frame in which the first row is in the
// document.
//   flock /tmp/tessarind-e2e.lock node bench/contacts/first-rows.mjs [--runs N] [--large N]
// Uses ports 4000 and 4100 (the built interface calls 127.0.0.1:4100), build/bin/tessarind-service
// and platform/dist. Target: large / small median ≤ 1.3.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, percentile, root } from "../sync/lib.mjs";
import { startService } from "../../tests/support/service.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const RUNS = arg("runs", 21);
const SMALL = 100;
const LARGE = arg("large", 100_000);
const TARGET = 1.3;

const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessarind-bench-contacts-"));
const service = await startService({
  demo: true,
  dev: true,
  dataDir,
  uiDir: process.env.TESSARIND_UI_DIR ?? path.join(root, "platform/dist"),
});
const browsers = [];

async function call(cookie, method, pathname, body) {
  const res = await service.request(method, pathname, { cookie, body });
  if (res.status !== 200) throw new Error(`${method} ${pathname}: ${res.status} ${JSON.stringify(res.body)}`);
  return res.body;
}

// A workspace of `size` load-test contacts, and a browser profile signed in to it.
async function workspaceOf(name, size) {
  const cookie = await service.signIn("operator@example.com");
  const { id } = await call(cookie, "POST", "/auth/organization/create", { name, slug: name.toLowerCase() });
  await call(cookie, "POST", "/auth/organization/set-active", { organizationId: id });
  const started = performance.now();
  for (let left = size; left > 0; left -= 20_000)
    await call(undefined, "POST", "/dev/seed-contacts", { workspaceId: id, count: Math.min(20_000, left) });
  const count = (await call(cookie, "GET", "/contacts/count")).count;
  console.log(`${name}: ${count} contacts (seeded in ${((performance.now() - started) / 1000).toFixed(1)} s)`);
  const browser = await launch();
  browsers.push(browser);
  const [cookieName, ...rest] = cookie.split("=");
  await browser.context.addCookies([
    { name: cookieName, value: rest.join("="), domain: "127.0.0.1", path: "/", httpOnly: true, sameSite: "Lax" },
  ]);
  const page = await browser.context.newPage();
  return { name, count, page, loads: [] };
}

// One page load of /contacts: milliseconds from navigation start to the first row, with
// when the list request started and ended.
async function firstRows(page) {
  await page.goto(`${service.appUrl}/contacts`, { waitUntil: "commit" });
  const handle = await page.waitForFunction(
    () => (document.querySelector("tbody tr[data-row-id]") ? performance.now() : false),
    null,
    { polling: "raf", timeout: 120_000 },
  );
  const rowsAt = await handle.jsonValue();
  const detail = await page.evaluate(() => {
    const list = performance
      .getEntriesByType("resource")
      .find((e) => /\/contacts\?/.test(e.name) && !/\/count/.test(e.name));
    return {
      listStart: list?.startTime ?? NaN,
      listEnd: list?.responseEnd ?? NaN,
    };
  });
  return { rowsAt, ...detail };
}

async function warmUp(w) {
  const started = performance.now();
  await firstRows(w.page);
  await w.page.waitForFunction(() => globalThis.__TESSARIND_STORE__?.timings?.firstSync !== undefined, null, {
    timeout: 900_000,
  });
  // A second load, with the store current, before anything is timed.
  await firstRows(w.page);
  console.log(`${w.name}: warmed up, local store filled, in ${((performance.now() - started) / 1000).toFixed(1)} s`);
}

const median = (loads, key) =>
  percentile(
    loads.map((l) => l[key]).filter((v) => !Number.isNaN(v)),
    50,
  );
const report = (w) => {
  const ms = (key) => `${median(w.loads, key)?.toFixed(0) ?? "?"} ms`;
  console.log(
    `${w.name} (${w.count} contacts), medians over ${w.loads.length} loads: first rows ${ms("rowsAt")} ` +
      `(p90 ${percentile(
        w.loads.map((l) => l.rowsAt),
        90,
      ).toFixed(0)} ms); list request ${ms("listStart")} to ${ms("listEnd")}`,
  );
  return median(w.loads, "rowsAt");
};

try {
  const small = await workspaceOf("Small", SMALL);
  const large = await workspaceOf("Large", LARGE);
  await warmUp(small);
  await warmUp(large);
  for (let i = 0; i < RUNS; i++) {
    for (const w of i % 2 ? [large, small] : [small, large]) {
      w.loads.push(await firstRows(w.page));
    }
  }
  const ratio = report(large) / report(small);
  console.log(
    `first rows, ${large.count} vs ${small.count} contacts: ${ratio.toFixed(2)}x (target ≤ ${TARGET}) ${ratio <= TARGET ? "ok" : "MISSED"}`,
  );
} finally {
  for (const { context, userDataDir } of browsers) {
    await context.close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  }
  await service.stop();
  fs.rmSync(dataDir, { recursive: true, force: true });
}
