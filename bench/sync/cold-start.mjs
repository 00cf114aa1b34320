// Cold start: from a successful sign-in to the signed-in layout on screen, with a new
// store (fresh browser profile) and with an existing one (same profile, second visit);
// and where the store's own opening spends its time. Prints the schema step's end (the store
// ready for use) beside its targets: a new store within 3 s of sign-in, an existing one within 1.5 s.
//   flock /tmp/tessarind-ports.lock node bench/sync/cold-start.mjs
// Uses build/bin/tessarind-service and platform/dist (TESSARIND_SERVICE_BIN / TESSARIND_UI_DIR override).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, percentile, startBenchService } from "./lib.mjs";

const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessarind-bench-data-"));
const service = await startBenchService(dataDir);

async function visit(context, label) {
  // What the sign-in screen leaves behind before it loads the signed-in page.
  await context.addInitScript(() => {
    if (location.pathname !== "/signin") localStorage.setItem("tessarind:session-likely", "1");
  });
  const cookie = await service.signIn("demo@example.com");
  const [name, ...rest] = cookie.split("=");
  await context.addCookies([{ name, value: rest.join("="), domain: "127.0.0.1", path: "/", httpOnly: true, sameSite: "Lax" }]);
  const page = await context.newPage();
  const signedInAt = Date.now();
  await page.goto(service.appUrl + "/");
  await page.getByRole("navigation", { name: "Main" }).waitFor({ timeout: 120_000 });
  const layoutMs = Date.now() - signedInAt;
  await page.waitForFunction(() => globalThis.__TESSARIND_STORE__?.timings?.firstSync !== undefined, null, { timeout: 300_000 });
  const t = await page.evaluate(() => ({ ...globalThis.__TESSARIND_STORE__.timings, fcp: performance.getEntriesByName("first-contentful-paint")[0]?.startTime }));
  const ms = (v) => (v === undefined ? "-" : `${Math.round(v)} ms`);
  console.log(
    `${label}: layout shown ${layoutMs} ms after sign-in (first paint ${ms(t.fcp)}); store: worker started ${ms(t.prewarm ?? t.openStart)}, ` +
      `opening asked ${ms(t.openStart)}, ` +
      `engine compiled ${ms(t.engineCompiled)}, seed loaded ${ms(t.seedLoaded)}, engine open and leading ${ms(t.open)}, ` +
      `schema current ${ms(t.schema)}, first pull done ${ms(t.firstSync)} (times from navigation start)`,
  );
  await page.close();
  return t.schema;
}

const targets = { new: 3000, existing: 1500 };
const results = { new: [], existing: [] };

const runs = Number(process.env.RUNS ?? 2);
try {
  for (let i = 0; i < runs; i++) {
    const { context, userDataDir } = await launch();
    try {
      results.new.push(await visit(context, `new store #${i + 1}`));
      results.existing.push(await visit(context, `existing store #${i + 1}`));
    } finally {
      await context.close();
      fs.rmSync(userDataDir, { recursive: true, force: true });
    }
  }
  console.log(`Chromium, schema current after sign-in (median of ${runs}; spread in brackets)`);
  for (const kind of ["new", "existing"]) {
    const v = results[kind];
    console.log(
      `  ${kind.padEnd(8)} store ${Math.round(percentile(v, 50))} ms [${Math.round(Math.min(...v))}-${Math.round(Math.max(...v))}]  target <= ${targets[kind]} ms`,
    );
  }
} finally {
  await service.stop();
  fs.rmSync(dataDir, { recursive: true, force: true });
}
