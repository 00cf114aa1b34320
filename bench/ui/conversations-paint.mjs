// Time from opening a conversation to its timeline painted, in headless Chromium against
// the real service and the built user interface: a conversation of 500 SMS messages against
// one of a single message, in one inbox, in one run. The browser profile is warmed up first
// (the code is cached and the local store has caught up); then page loads alternate between
// the two, so that a busy moment of the machine falls on both, each timed from navigation
// start to the animation frame in which every entry of the timeline is in the document.
//   flock /tmp/tessarind-e2e.lock node bench/ui/conversations-paint.mjs [--runs N] [--messages N]
// Uses ports 4000 and 4100 (the built interface calls 127.0.0.1:4100), build/bin/tessarind-service
// and platform/dist. Target: long / short median ≤ 1.5.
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
const LONG = arg("messages", 500);
const TARGET = 1.5;

const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessarind-bench-conversations-"));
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

// One page load of a conversation: milliseconds from navigation start to `entries` timeline
// entries on screen, with when its messages request started and ended.
async function paint(page, inboxId, conversationId, entries) {
  await page.goto(`${service.appUrl}/inboxes/${inboxId}/conversations/${conversationId}`, { waitUntil: "commit" });
  const handle = await page.waitForFunction(
    (n) => (document.querySelectorAll('[data-testid="timeline-entry"]').length >= n ? performance.now() : false),
    entries,
    { polling: "raf", timeout: 120_000 },
  );
  const paintedAt = await handle.jsonValue();
  const detail = await page.evaluate(() => {
    const messages = performance.getEntriesByType("resource").find((e) => /\/messages$/.test(e.name));
    return { messagesStart: messages?.startTime ?? NaN, messagesEnd: messages?.responseEnd ?? NaN };
  });
  return { paintedAt, ...detail };
}

const median = (loads, key) =>
  percentile(
    loads.map((l) => l[key]).filter((v) => !Number.isNaN(v)),
    50,
  );

try {
  const cookie = await service.signIn("demo@example.com");
  const workspaceId = (await call(cookie, "GET", "/auth/get-session")).session.activeOrganizationId;
  const inbox = await call(cookie, "POST", "/inboxes", {
    iconColor: "teal",
    iconName: "inbox",
    prompt: "Timeline paint benchmark",
  });
  const { longConversationId } = await call(undefined, "POST", "/dev/seed-conversations", {
    workspaceId,
    inboxId: inbox.id,
    conversations: 1,
    messages: 1,
    longConversationMessages: LONG,
  });
  const listed = await call(cookie, "GET", `/inboxes/${inbox.id}/conversations`);
  const shortId = listed.find((c) => c.id !== longConversationId).id;
  const cases = [
    { name: "1 message", id: shortId, entries: 1, loads: [] },
    { name: `${LONG} messages`, id: longConversationId, entries: LONG, loads: [] },
  ];

  browser = await launch();
  const [cookieName, ...rest] = cookie.split("=");
  await browser.context.addCookies([
    { name: cookieName, value: rest.join("="), domain: "127.0.0.1", path: "/", httpOnly: true, sameSite: "Lax" },
  ]);
  const page = await browser.context.newPage();
  const started = performance.now();
  for (const c of cases) await paint(page, inbox.id, c.id, c.entries);
  await page.waitForFunction(() => globalThis.__TESSARIND_STORE__?.timings?.firstSync !== undefined, null, {
    timeout: 900_000,
  });
  for (const c of cases) await paint(page, inbox.id, c.id, c.entries);
  console.log(`warmed up, local store filled, in ${((performance.now() - started) / 1000).toFixed(1)} s`);

  for (let i = 0; i < RUNS; i++) {
    for (const c of i % 2 ? [...cases].reverse() : cases) c.loads.push(await paint(page, inbox.id, c.id, c.entries));
  }
  for (const c of cases) {
    const ms = (key) => `${median(c.loads, key)?.toFixed(0) ?? "?"} ms`;
    console.log(
      `${c.name}, medians over ${c.loads.length} loads: timeline painted ${ms("paintedAt")} ` +
        `(p90 ${percentile(
          c.loads.map((l) => l.paintedAt),
          90,
        ).toFixed(0)} ms); messages request ${ms("messagesStart")} to ${ms("messagesEnd")}`,
    );
  }
  const ratio = median(cases[1].loads, "paintedAt") / median(cases[0].loads, "paintedAt");
  console.log(
    `timeline painted, ${cases[1].name} vs ${cases[0].name}: ${ratio.toFixed(2)}x (target ≤ ${TARGET}) ${ratio <= TARGET ? "ok" : "MISSED"}`,
  );
} finally {
  if (browser) {
    await browser.context.close();
    fs.rmSync(browser.userDataDir, { recursive: true, force: true });
  }
  await service.stop();
  fs.rmSync(dataDir, { recursive: true, force: true });
}
