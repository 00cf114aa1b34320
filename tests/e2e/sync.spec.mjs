// The local mirror against the real service: the snapshot, real-time changes, a restart
// of the service, two windows on one workspace, and a build with sync turned off.
import { expect, test } from "@playwright/test";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startService } from "../support/service.mjs";

test.describe.configure({ mode: "serial" });
test.setTimeout(180_000);

let service;
let dataDir;

test.beforeAll(async () => {
  dataDir = mkdtempSync(join(tmpdir(), "tessarind-e2e-sync-"));
  service = await startService({ demo: true, dev: true, dataDir, uiDir: process.env.TESSARIND_UI_DIR });
});
test.afterAll(async () => {
  await service?.stop();
  rmSync(dataDir, { recursive: true, force: true });
});

async function signedInContext(browser, email = "demo@example.com") {
  const context = await browser.newContext({ baseURL: service.appUrl });
  const header = await service.signIn(email);
  const [name, ...rest] = header.split("=");
  await context.addCookies([
    { name, value: rest.join("="), domain: "127.0.0.1", path: "/", httpOnly: true, sameSite: "Lax" },
  ]);
  return { context, cookie: header };
}

async function activeWorkspace(cookie) {
  const res = await service.request("GET", "/auth/get-session", { cookie });
  return res.body?.session?.activeOrganizationId;
}

/** Every row id the service's snapshot holds for the signed-in workspace. */
async function snapshotIds(cookie) {
  const ids = new Set();
  let tableIndex = 0;
  let rowOffset = 0;
  for (;;) {
    const res = await service.request(
      "GET",
      `/sync/snapshot?limit=500&tableIndex=${tableIndex}&rowOffset=${rowOffset}`,
      { cookie },
    );
    expect(res.status).toBe(200);
    for (const entry of res.body.entries) ids.add(`${entry.table}:${entry.rowId}`);
    if (!res.body.hasMore) return ids;
    tableIndex = res.body.nextTableIndex;
    rowOffset = res.body.nextRowOffset;
  }
}

const storeReady = (page) =>
  page.waitForFunction(() => globalThis.__TESSARIND_STORE__?.timings?.schema !== undefined, null, { timeout: 120_000 });
const isLeader = (page) => page.evaluate(() => globalThis.__TESSARIND_STORE__?.isLeader() ?? false);
const mirror = (page, sql, params = []) =>
  page.evaluate(([s, p]) => globalThis.__TESSARIND_STORE__.query(s, p), [sql, params]);

async function mirroredRowCount(page) {
  const tables = await mirror(
    page,
    `SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' AND table_name NOT IN ('sync_meta', '_migrations')`,
  );
  const union = tables.map((t) => `SELECT count(*)::int AS n FROM "${t.table_name}"`).join(" UNION ALL ");
  const rows = await mirror(page, `SELECT sum(n)::int AS n FROM (${union}) AS counts`);
  return rows[0].n;
}

async function mirroredIds(page, ids) {
  const tables = await mirror(
    page,
    `SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' AND table_name NOT IN ('sync_meta', '_migrations')`,
  );
  const union = tables.map((t) => `SELECT id FROM "${t.table_name}" WHERE id = ANY($1::text[])`).join(" UNION ALL ");
  return (await mirror(page, union, [ids])).map((r) => r.id);
}

let people = 0;
/** A write through the service: a new member of the workspace; answers the row's id. */
async function writeThroughService(cookie) {
  people++;
  const res = await service.request("POST", "/workspace/users", {
    cookie,
    body: { email: `sync-check-${people}-${Date.now()}@example.com`, name: `Sync Check ${people}`, role: "member" },
  });
  expect(res.status, JSON.stringify(res.body)).toBe(200);
  expect(res.body.id).toBeTruthy();
  return [res.body.id];
}

function countRequests(page, pattern) {
  const seen = [];
  page.on("request", (req) => {
    if (pattern.test(new URL(req.url()).pathname + new URL(req.url()).search)) seen.push(req.url());
  });
  return seen;
}

test("signing in fills the store from the snapshot and real-time changes reach it", async ({ browser }) => {
  const { context, cookie } = await signedInContext(browser);
  const workspaceId = await activeWorkspace(cookie);
  expect(workspaceId).toBeTruthy();
  const page = await context.newPage();
  const auths = countRequests(page, /^\/realtime\/channel-auth/);
  await page.goto("/");
  await expect(page.getByRole("navigation", { name: "Main" })).toBeVisible();
  await storeReady(page);
  await expect.poll(() => isLeader(page)).toBe(true);
  expect(await page.evaluate(() => globalThis.__TESSARIND_STORE__.workspaceId)).toBe(workspaceId);

  const expected = await snapshotIds(cookie);
  expect(expected.size).toBeGreaterThan(0);
  await expect
    .poll(() => page.evaluate(() => globalThis.__TESSARIND_STORE__.timings.firstSync !== undefined), {
      timeout: 120_000,
    })
    .toBe(true);
  // The watched demo keeps writing (the campaign runner, simulated bookings): the mirror
  // matches what the service holds once it has caught up with what happened meanwhile.
  await expect
    .poll(async () => (await mirroredRowCount(page)) === (await snapshotIds(cookie)).size, { timeout: 30_000 })
    .toBe(true);
  const cursor = await mirror(page, `SELECT "value" FROM sync_meta WHERE "key" = 'syncCursor'`);
  expect(Number(cursor[0].value)).toBeGreaterThan(0);

  await expect.poll(() => auths.length, { timeout: 30_000 }).toBe(1);
  // Give the channel its subscription before the write happens.
  await page.waitForTimeout(500);
  const ids = await writeThroughService(cookie);
  await expect.poll(() => mirroredIds(page, ids), { timeout: 15_000 }).toEqual(ids);
  await context.close();
});

test("a restart of the service shows offline, leads to exactly one catch-up, and changes flow again", async ({
  browser,
}) => {
  const { context, cookie } = await signedInContext(browser);
  const page = await context.newPage();
  await page.goto("/");
  await storeReady(page);
  await expect
    .poll(() => page.evaluate(() => globalThis.__TESSARIND_STORE__.timings.firstSync !== undefined), {
      timeout: 120_000,
    })
    .toBe(true);
  const indicator = page.getByRole("status", { name: "Sync" });
  await expect(indicator).toHaveText("Up to date", { timeout: 30_000 });
  const sockets = [];
  page.on("websocket", (ws) => sockets.push(ws));
  const pulls = countRequests(page, /^\/sync\?/);

  await service.stop();
  await expect(indicator).toHaveText("Offline", { timeout: 30_000 });
  service = await startService({ demo: true, dev: true, dataDir, uiDir: process.env.TESSARIND_UI_DIR });
  await expect(indicator).toHaveText("Up to date", { timeout: 60_000 });
  // The client reconnects on its own; the return of the connection triggers the catch-up.
  await expect.poll(() => sockets.length, { timeout: 60_000 }).toBeGreaterThan(0);
  await expect.poll(() => pulls.length, { timeout: 30_000 }).toBe(1);
  await page.waitForTimeout(2000);
  expect(pulls.length).toBe(1);

  await page.waitForTimeout(500);
  const ids = await writeThroughService(cookie);
  await expect.poll(() => mirroredIds(page, ids), { timeout: 15_000 }).toEqual(ids);
  await context.close();
});

test("two windows on one workspace elect one leader, and the second takes over", async ({ browser }) => {
  const { context, cookie } = await signedInContext(browser);
  const first = await context.newPage();
  await first.goto("/");
  await storeReady(first);
  await expect.poll(() => isLeader(first)).toBe(true);

  const second = await context.newPage();
  const secondAuths = countRequests(second, /^\/realtime\/channel-auth/);
  const secondPulls = countRequests(second, /^\/sync/);
  await second.goto("/");
  await expect(second.getByRole("navigation", { name: "Main" })).toBeVisible();
  await storeReady(second);
  // The follower reads the leader's store through the leader.
  expect(await isLeader(second)).toBe(false);
  // One store read from both windows: the same rows, once a page being applied has landed.
  await expect
    .poll(async () => (await mirroredRowCount(second)) === (await mirroredRowCount(first)), { timeout: 30_000 })
    .toBe(true);
  await second.waitForTimeout(1000);
  expect(secondAuths).toEqual([]);
  expect(secondPulls).toEqual([]);

  await first.close();
  await expect.poll(() => isLeader(second), { timeout: 60_000 }).toBe(true);
  await expect.poll(() => secondAuths.length, { timeout: 30_000 }).toBe(1);
  await expect.poll(() => secondPulls.length, { timeout: 30_000 }).toBeGreaterThan(0);
  await second.waitForTimeout(500);
  const ids = await writeThroughService(cookie);
  await expect.poll(() => mirroredIds(second, ids), { timeout: 15_000 }).toEqual(ids);
  await context.close();
});

test("a window that opens while the leading one reloads gets its store without an error in either page", async ({
  browser,
}) => {
  const { context } = await signedInContext(browser);
  const errors = [];
  const watch = (page, name) => {
    page.on("pageerror", (error) => errors.push(`${name}: ${error.message}`));
    page.on("console", (message) => {
      if (message.type() === "error" && !/Failed to load resource/.test(message.text()))
        errors.push(`${name}: ${message.text()}`);
    });
  };
  const leading = await context.newPage();
  watch(leading, "leading");
  await leading.goto("/contacts");
  await storeReady(leading);
  const opening = await context.newPage();
  watch(opening, "opening");
  // The leader goes away at different moments of the other window's opening: while it asks
  // for the store, while it reads the engine's types, while its schema step runs.
  for (const gap of [0, 150, 400, 800, 1200]) {
    const opened = opening.goto(gap % 2 ? "/settings/profile" : "/contacts");
    await leading.waitForTimeout(gap);
    await leading.reload({ waitUntil: "commit" });
    await opened;
    await storeReady(opening);
    await storeReady(leading);
  }
  expect(errors).toEqual([]);
  // Both read the one store, through whichever of them leads now.
  await expect.poll(() => mirroredRowCount(opening), { timeout: 60_000 }).toBeGreaterThan(0);
  expect(await mirroredRowCount(leading)).toBeGreaterThan(0);
  await context.close();
});

test("a page closed during the fill leaves a store the next page finishes, and a reopened store has its rows", async ({
  browser,
}) => {
  const { context, cookie } = await signedInContext(browser);
  const workspaceId = await activeWorkspace(cookie);
  // Enough rows that the snapshot takes many pages.
  const seeded = await service.request("POST", "/dev/seed-contacts", { body: { workspaceId, count: 6000 } });
  expect(seeded.status).toBe(200);

  const filling = await context.newPage();
  await filling.goto("/");
  await storeReady(filling);
  // Part of the snapshot is stored with the place it stopped at: the page goes away there.
  await expect
    .poll(
      async () =>
        (await mirror(filling, `SELECT count(*)::int AS n FROM sync_meta WHERE "key" = 'snapshotProgress'`))[0].n,
      { timeout: 60_000, intervals: [20] },
    )
    .toBe(1);
  const partial = await mirroredRowCount(filling);
  await filling.close();

  const resuming = await context.newPage();
  const snapshotAsks = countRequests(resuming, /^\/sync\/snapshot/);
  await resuming.goto("/");
  await storeReady(resuming);
  expect(await mirroredRowCount(resuming)).toBeGreaterThanOrEqual(partial);
  await expect
    .poll(() => resuming.evaluate(() => globalThis.__TESSARIND_STORE__.timings.firstSync !== undefined), {
      timeout: 120_000,
    })
    .toBe(true);
  // It went on from where the fill stopped rather than from the first page.
  expect(
    new URL(snapshotAsks[0]).searchParams.get("rowOffset") !== "0" ||
      new URL(snapshotAsks[0]).searchParams.get("tableIndex") !== "0",
  ).toBe(true);
  // Nothing lost, nothing doubled: the mirror holds what the service holds, once caught up
  // with the watched demo's own writes.
  await expect
    .poll(async () => (await mirroredRowCount(resuming)) === (await snapshotIds(cookie)).size, { timeout: 30_000 })
    .toBe(true);
  await expect.poll(() => isLeader(resuming)).toBe(true);
  await resuming.waitForTimeout(500);
  const ids = await writeThroughService(cookie);
  await expect.poll(() => mirroredIds(resuming, ids), { timeout: 15_000 }).toEqual(ids);
  const held = await mirroredRowCount(resuming);
  await resuming.close();

  // A new page opens the same store: the rows are there before it asks the service anything.
  const reopened = await context.newPage();
  const asks = countRequests(reopened, /^\/sync/);
  await reopened.goto("/");
  await storeReady(reopened);
  expect(await mirroredIds(reopened, ids)).toEqual(ids);
  expect(await mirroredRowCount(reopened)).toBeGreaterThanOrEqual(held);
  await expect.poll(() => asks.length, { timeout: 30_000 }).toBeGreaterThan(0);
  expect(asks.every((url) => new URL(url).pathname === "/sync")).toBe(true);
  await context.close();
});

test("with sync turned off in the build, none of the store starts", async ({ browser }) => {
  const { context } = await signedInContext(browser);
  // The same build with its sync setting switched off as it is served.
  await context.route(/\/assets\/.*\.js$/, async (route) => {
    const response = await route.fetch();
    const body = (await response.text()).replace(
      /(PUBLIC_ENABLE_SYNC\\?["'`]?\s*:\s*\\?["'`])true(\\?["'`])/g,
      "$1false$2",
    );
    await route.fulfill({ response, body });
  });
  const page = await context.newPage();
  const workers = [];
  const sockets = [];
  page.on("worker", (w) => workers.push(w));
  page.on("websocket", (ws) => sockets.push(ws));
  const syncCalls = countRequests(page, /^\/(sync|realtime)/);
  await page.goto("/");
  await expect(page.getByRole("navigation", { name: "Main" })).toBeVisible();
  await page.waitForTimeout(3000);
  expect(workers).toEqual([]);
  expect(sockets).toEqual([]);
  expect(syncCalls).toEqual([]);
  expect(await page.evaluate(() => globalThis.__TESSARIND_STORE__ === undefined)).toBe(true);
  await context.close();
});
