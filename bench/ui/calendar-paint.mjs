// The schedules calendar in headless Chromium against the real service and the built user
// interface: the week and the month views painted with 2,000 appointments in range against the
// same view of an empty range, in one run, and the frame times while an appointment is dragged
// across a full week. The browser profile is warmed up first; page loads then alternate between
// the full and the empty range, so that a busy moment of the machine falls on both, each timed
// from navigation start to the animation frame in which the appointments' request has answered
// and the grid shows every appointment it is going to show.
//   flock /tmp/tessarind-e2e.lock node bench/ui/calendar-paint.mjs [--runs N] [--appointments N]
// Uses ports 4000 and 4100 (the built interface calls 127.0.0.1:4100), build/bin/tessarind-service
// (POST /dev/seed-appointments) and platform/dist.
// Targets: full / empty median ≤ 1.5 for each view; drag frame time p99 ≤ 50 ms.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, percentile, root } from "../sync/lib.mjs";
import { startService } from "../../tests/support/service.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const RUNS = arg("runs", 11);
const COUNT = arg("appointments", 2000);
const TARGET = 1.5;
const FRAME_TARGET = 50;

// Far from the demo's month, so that only the seeded appointments are in range. The seeded spans
// sit well inside the visible days in any zone of the Americas or Europe.
const VIEWS = [
  { view: "week", full: "2028-05-14", empty: "2029-05-13", seed: ["2028-05-15T00:00:00Z", "2028-05-20T00:00:00Z"] },
  { view: "month", full: "2028-09-15", empty: "2029-09-15", seed: ["2028-09-04T00:00:00Z", "2028-09-29T00:00:00Z"] },
];

const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessarind-bench-calendar-"));
const service = await startService({
  demo: true,
  dev: true,
  dataDir,
  uiDir: process.env.TESSARIND_UI_DIR ?? path.join(root, "platform/dist"),
});
let browser;

async function call(cookie, method, pathname, body) {
  const res = await service.request(method, pathname, { cookie, body });
  if (res.status !== 200) throw new Error(`${method} ${pathname}: ${res.status} ${JSON.stringify(res.body)}`);
  return res.body;
}

// Milliseconds from navigation start to the frame where the range's appointments have come and
// `shown` of them are in the document (the month folds most of them into "+n more").
async function paint(page, view, date, shown) {
  await page.goto(`${service.appUrl}/schedules?view=${view}&date=${date}`, { waitUntil: "commit" });
  const handle = await page.waitForFunction(
    (n) => {
      const answered = performance
        .getEntriesByType("resource")
        .some((e) => /\/appointments\?/.test(e.name) && e.responseEnd > 0);
      const grid = document.querySelector("[data-grid-day], [data-month-day]");
      const count = document.querySelectorAll("[data-appointment-id]").length;
      return answered && grid && count >= n ? performance.now() : false;
    },
    shown,
    { polling: "raf", timeout: 120_000 },
  );
  return handle.jsonValue();
}

const countShown = (page) => page.evaluate(() => document.querySelectorAll("[data-appointment-id]").length);

try {
  const cookie = await service.signIn("demo@example.com");
  const workspaceId = (await call(cookie, "GET", "/auth/get-session")).session.activeOrganizationId;
  for (const v of VIEWS) {
    await call(undefined, "POST", "/dev/seed-appointments", {
      workspaceId,
      count: COUNT,
      rangeStart: v.seed[0],
      rangeEnd: v.seed[1],
    });
  }

  browser = await launch();
  const [cookieName, ...rest] = cookie.split("=");
  await browser.context.addCookies([
    { name: cookieName, value: rest.join("="), domain: "127.0.0.1", path: "/", httpOnly: true, sameSite: "Lax" },
  ]);
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1400, height: 900 });

  const cases = [];
  for (const v of VIEWS) {
    await paint(page, v.view, v.full, 1);
    await page.waitForTimeout(500);
    const shown = await countShown(page);
    cases.push({ name: `${v.view}, ${COUNT} appointments`, view: v.view, date: v.full, shown, loads: [] });
    cases.push({ name: `${v.view}, empty`, view: v.view, date: v.empty, shown: 0, loads: [] });
  }
  for (const c of cases) await paint(page, c.view, c.date, c.shown);
  console.log(`warmed up; shown: ${cases.map((c) => `${c.name} ${c.shown}`).join(", ")}`);

  for (let i = 0; i < RUNS; i++) {
    for (const c of i % 2 ? [...cases].reverse() : cases) c.loads.push(await paint(page, c.view, c.date, c.shown));
  }
  for (const c of cases) {
    console.log(
      `${c.name}: painted median ${percentile(c.loads, 50).toFixed(0)} ms, p90 ${percentile(c.loads, 90).toFixed(0)} ms over ${c.loads.length} loads`,
    );
  }
  for (const v of VIEWS) {
    const [full, empty] = cases.filter((c) => c.view === v.view);
    const ratio = percentile(full.loads, 50) / percentile(empty.loads, 50);
    console.log(
      `${v.view} view painted, ${COUNT} appointments vs empty: ${ratio.toFixed(2)}x (target ≤ ${TARGET}) ${ratio <= TARGET ? "ok" : "MISSED"}`,
    );
  }

  // Dragging one appointment about the full week: frame intervals while the pointer moves.
  await paint(page, "week", VIEWS[0].full, cases[0].shown);
  const chip = page.locator("[data-appointment-id]").nth(Math.floor(cases[0].shown / 3));
  await chip.scrollIntoViewIfNeeded();
  const box = await chip.boundingBox();
  const frames = [];
  for (let round = 0; round < 3; round++) {
    const x = box.x + box.width / 2;
    const y = box.y + Math.min(box.height / 2, 8);
    await page.mouse.move(x, y);
    await page.evaluate(() => {
      globalThis.__frames = [];
      let last = performance.now();
      const tick = (now) => {
        globalThis.__frames.push(now - last);
        last = now;
        if (!globalThis.__stopFrames) requestAnimationFrame(tick);
      };
      globalThis.__stopFrames = false;
      requestAnimationFrame(tick);
    });
    await page.mouse.down();
    for (let step = 1; step <= 60; step++) {
      // Across three day columns and back down the grid.
      await page.mouse.move(x + (step % 30) * 12, y + step * 4);
    }
    // The frames of the drag itself; the confirmation that opens on release is not part of it.
    const recorded = await page.evaluate(() => {
      globalThis.__stopFrames = true;
      return globalThis.__frames.slice(1);
    });
    await page.mouse.up();
    frames.push(...recorded);
    await page.keyboard.press("Escape");
    await page.waitForTimeout(300);
  }
  const p99 = percentile(frames, 99);
  console.log(
    `drag in a week of ${COUNT} appointments: frame time median ${percentile(frames, 50).toFixed(1)} ms, ` +
      `p99 ${p99.toFixed(1)} ms over ${frames.length} frames (target ≤ ${FRAME_TARGET} ms) ${p99 <= FRAME_TARGET ? "ok" : "MISSED"}`,
  );
} finally {
  if (browser) {
    await browser.context.close();
    fs.rmSync(browser.userDataDir, { recursive: true, force: true });
  }
  await service.stop();
  fs.rmSync(dataDir, { recursive: true, force: true });
}
