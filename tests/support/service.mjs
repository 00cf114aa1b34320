// Starts the local service for a test run and offers the few calls tests need:
// reading sign-in codes from the outbox, signing in, and JSON requests.
import { spawn } from "node:child_process";
import { rmSync } from "node:fs";
import { cp, mkdtemp, readdir, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const repoRoot = fileURLToPath(new URL("../../", import.meta.url));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The default build of the user interface talks to the service on these ports.
const BUILT_API_PORT = 4100;
const BUILT_APP_PORT = 4000;

// Browser tests run in several workers, each with its own service. Worker n takes ports
// 10·n above the built ones; outside Playwright (and in its first worker) they are the
// built ports themselves.
function workerPorts() {
  const n = Number(process.env.TEST_PARALLEL_INDEX ?? 0) || 0;
  return { apiPort: BUILT_API_PORT + 10 * n, appPort: BUILT_APP_PORT + 10 * n };
}

// A copy of the built interface whose settings name other ports. The settings are one
// object literal in the entry chunk; each replacement must hit exactly once, so a change
// in how the build writes them fails here rather than sending pages to another service.
const patchedUis = new Map();
function uiFor(apiPort, appPort) {
  const key = `${apiPort}/${appPort}`;
  if (!patchedUis.has(key)) {
    patchedUis.set(
      key,
      (async () => {
        const dir = await mkdtemp(join(tmpdir(), "tessarind-ui-"));
        await cp(join(repoRoot, "platform/dist"), dir, { recursive: true });
        const assets = join(dir, "assets");
        const replacements = [
          [`PUBLIC_API_URL:\`http://127.0.0.1:${BUILT_API_PORT}\``, `PUBLIC_API_URL:\`http://127.0.0.1:${apiPort}\``],
          [
            `PUBLIC_BOOKING_URL:\`http://127.0.0.1:${BUILT_APP_PORT}\``,
            `PUBLIC_BOOKING_URL:\`http://127.0.0.1:${appPort}\``,
          ],
          [`PUBLIC_PUSHER_PORT:\`${BUILT_API_PORT}\``, `PUBLIC_PUSHER_PORT:\`${apiPort}\``],
        ];
        const hits = replacements.map(() => 0);
        for (const name of await readdir(assets)) {
          if (!name.endsWith(".js")) continue;
          let text = await readFile(join(assets, name), "utf8");
          let changed = false;
          replacements.forEach(([from, to], i) => {
            const parts = text.split(from);
            if (parts.length > 1) {
              hits[i] += parts.length - 1;
              text = parts.join(to);
              changed = true;
            }
          });
          if (changed) await writeFile(join(assets, name), text);
        }
        replacements.forEach(([from], i) => {
          if (hits[i] !== 1) throw new Error(`the built interface holds ${from} ${hits[i]} times, not once`);
        });
        process.once("exit", () => rmSync(dir, { recursive: true, force: true }));
        return dir;
      })(),
    );
  }
  return patchedUis.get(key);
}

async function readOutbox(dataDir) {
  let text;
  try {
    text = await readFile(join(dataDir, "outbox.jsonl"), "utf8");
  } catch {
    return [];
  }
  return text
    .split("\n")
    .filter((line) => line.trim())
    .flatMap((line) => {
      try {
        return [JSON.parse(line)];
      } catch {
        return [];
      }
    });
}

async function codesFor(dataDir, email) {
  const address = email.trim().toLowerCase();
  return (await readOutbox(dataDir)).filter((m) => m.to === address && m.code);
}

export async function startService({
  demo = true,
  dev = true,
  apiPort = workerPorts().apiPort,
  appPort = workerPorts().appPort,
  dataDir,
  uiDir,
  releasesDir,
  extraArgs = [],
  fileLimit, // run under this many file descriptors (prlimit), to test behaviour at the limit
} = {}) {
  const bin = process.env.TESSARIND_SERVICE_BIN || join(repoRoot, "build/bin/tessarind-service");
  const ownDataDir = !dataDir;
  const dir = dataDir ?? (await mkdtemp(join(tmpdir(), "tessarind-service-")));
  if (!uiDir && (apiPort !== BUILT_API_PORT || appPort !== BUILT_APP_PORT) && process.env.TEST_PARALLEL_INDEX)
    uiDir = await uiFor(apiPort, appPort);
  const args = ["--data", dir, "--api-port", String(apiPort), "--app-port", String(appPort)];
  if (demo) args.push("--demo");
  if (dev) args.push("--dev");
  if (uiDir) args.push("--ui", uiDir);
  if (releasesDir) args.push("--releases", releasesDir);
  args.push(...extraArgs);

  // prlimit execs the service, so the child's pid is the service's own.
  const child = fileLimit
    ? spawn("prlimit", [`--nofile=${fileLimit}:${fileLimit}`, "--", bin, ...args], {
        stdio: ["ignore", "pipe", "pipe"],
      })
    : spawn(bin, args, { stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  const keep = (chunk) => {
    output = (output + chunk.toString()).slice(-20000);
  };
  child.stdout.on("data", keep);
  child.stderr.on("data", keep);
  let exited = null;
  const exitPromise = new Promise((resolve) => {
    child.on("exit", (code, signal) => {
      exited = { code, signal };
      resolve(exited);
    });
    child.on("error", (err) => {
      exited = { code: -1, signal: null, error: err };
      resolve(exited);
    });
  });
  const killOnExit = () => {
    if (!exited) child.kill("SIGKILL");
  };
  process.once("exit", killOnExit);

  const apiUrl = `http://127.0.0.1:${apiPort}`;
  const appUrl = `http://127.0.0.1:${appPort}`;

  const deadline = Date.now() + 20000;
  for (;;) {
    if (exited) {
      throw new Error(`tessarind-service exited before it was ready (${JSON.stringify(exited)}):\n${output}`);
    }
    try {
      const res = await fetch(`${apiUrl}/health`);
      if (res.status === 200) break;
    } catch {
      // not listening yet
    }
    if (Date.now() > deadline) {
      child.kill("SIGKILL");
      throw new Error(`tessarind-service did not answer /health within 20 s:\n${output}`);
    }
    await sleep(50);
  }

  async function request(method, path, { cookie, body, headers = {} } = {}) {
    const init = { method, headers: { ...headers } };
    if (cookie) init.headers.cookie = cookie;
    if (body !== undefined) {
      if (typeof body === "string") {
        init.body = body;
      } else {
        init.body = JSON.stringify(body);
        if (!Object.keys(init.headers).some((h) => h.toLowerCase() === "content-type")) {
          init.headers["content-type"] = "application/json";
        }
      }
    }
    const res = await fetch(`${apiUrl}${path}`, init);
    const text = await res.text();
    let parsed = text;
    if (text) {
      try {
        parsed = JSON.parse(text);
      } catch {
        // not JSON: keep the text
      }
    } else {
      parsed = null;
    }
    const outHeaders = Object.fromEntries(res.headers);
    const setCookie = res.headers.getSetCookie?.() ?? [];
    if (setCookie.length) outHeaders["set-cookie"] = setCookie.join("\n");
    return { status: res.status, body: parsed, headers: outHeaders };
  }

  async function latestCode(email) {
    const end = Date.now() + 5000;
    for (;;) {
      const codes = await codesFor(dir, email);
      if (codes.length) return codes[codes.length - 1].code;
      if (Date.now() > end) throw new Error(`no sign-in code for ${email} in the outbox`);
      await sleep(50);
    }
  }

  async function signIn(email) {
    const before = (await codesFor(dir, email)).length;
    const sent = await request("POST", "/auth/email-otp/send-verification-otp", { body: { email, type: "sign-in" } });
    if (sent.status !== 200)
      throw new Error(`sending a code to ${email} failed: ${sent.status} ${JSON.stringify(sent.body)}`);
    const end = Date.now() + 5000;
    let code;
    for (;;) {
      const codes = await codesFor(dir, email);
      if (codes.length > before) {
        code = codes[codes.length - 1].code;
        break;
      }
      if (Date.now() > end) throw new Error(`no new sign-in code for ${email} in the outbox`);
      await sleep(50);
    }
    const res = await request("POST", "/auth/sign-in/email-otp", { body: { email, otp: code } });
    if (res.status !== 200) throw new Error(`signing in ${email} failed: ${res.status} ${JSON.stringify(res.body)}`);
    const cookie = (res.headers["set-cookie"] ?? "")
      .split("\n")
      .map((c) => c.split(";")[0])
      .find((c) => c.startsWith("tessarind.session_token="));
    if (!cookie) throw new Error("the sign-in answer set no session cookie");
    return cookie;
  }

  // The head of the change log as the cookie's workspace sees it.
  async function logHead(cookie) {
    let cursor = 0;
    for (;;) {
      const res = await request("GET", `/sync?cursor=${cursor}&limit=1000`, { cookie });
      if (res.status !== 200) throw new Error(`reading the change log failed: ${res.status}`);
      cursor = res.body.cursor;
      if (!res.body.hasMore) return cursor;
    }
  }

  // Waits until the workspace's change log has stood still for stillMs. Work the
  // service defers (carrier delivery steps, contact summaries) lands a second or
  // two after the request that caused it; tests that compare log heads or a
  // snapshot with the log wait for it first.
  async function settled(cookie, { stillMs = 2500, timeoutMs = 30000 } = {}) {
    const end = Date.now() + timeoutMs;
    let head = await logHead(cookie);
    let since = Date.now();
    for (;;) {
      await sleep(250);
      const now = await logHead(cookie);
      if (now !== head) {
        head = now;
        since = Date.now();
      } else if (Date.now() - since >= stillMs) return head;
      if (Date.now() > end) throw new Error(`the change log kept moving for ${timeoutMs} ms`);
    }
  }

  // Ends the service with SIGTERM (SIGKILL after 5 s) and answers how it exited.
  async function stop() {
    if (!exited) {
      child.kill("SIGTERM");
      const timer = setTimeout(() => {
        if (!exited) child.kill("SIGKILL");
      }, 5000);
      await exitPromise;
      clearTimeout(timer);
    }
    process.removeListener("exit", killOnExit);
    if (ownDataDir) await rm(dir, { recursive: true, force: true });
    return exited;
  }

  return {
    apiUrl,
    appUrl,
    dataDir: dir,
    pid: child.pid,
    latestCode,
    signIn,
    request,
    logHead,
    settled,
    stop,
    exited: () => exitPromise, // how the process ended, once it has
    output: () => output,
  };
}
