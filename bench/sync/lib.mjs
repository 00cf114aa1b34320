// Shared pieces of the store benchmarks: a static server for the built harness page and
// Debian's Chromium through playwright-core.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import net from "node:net";
import { startService } from "../../tests/support/service.mjs";

export const root = fileURLToPath(new URL("../../", import.meta.url));
const requireFromPlatform = createRequire(path.join(root, "platform/package.json"));
export const { chromium } = requireFromPlatform("playwright-core");

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream", ".svg": "image/svg+xml" };

export function serveDir(dir) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    const file = path.join(dir, path.normalize(url.pathname).replace(/^(\.\.[/\\])+/, ""));
    if (!file.startsWith(dir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "content-type": types[path.extname(file)] ?? "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({ server, url: `http://127.0.0.1:${server.address().port}` })));
}

export async function launch(userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessarind-bench-"))) {
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  return { context, userDataDir };
}

export const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};

const freePort = () =>
  new Promise((resolve) => {
    const server = net.createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });

/**
 * The service with demo data on free ports (the default ones may be taken by a test run),
 * serving a copy of the built user interface pointed at them.
 */
export async function startBenchService(dataDir) {
  const [appPort, apiPort] = [await freePort(), await freePort()];
  const source = process.env.TESSARIND_UI_DIR ?? path.join(root, "platform/dist");
  const uiDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessarind-bench-ui-"));
  fs.cpSync(source, uiDir, { recursive: true });
  for (const entry of fs.readdirSync(uiDir, { recursive: true })) {
    const file = path.join(uiDir, entry);
    if (!/\.(js|html)$/.test(file)) continue;
    const text = fs.readFileSync(file, "latin1");
    const moved = text
      .replaceAll("127.0.0.1:4100", `127.0.0.1:${apiPort}`)
      .replace(/(PUBLIC_PUSHER_PORT:\s*["'`])4100(["'`])/g, (_, open, close) => `${open}${apiPort}${close}`);
    if (moved !== text) fs.writeFileSync(file, moved, "latin1");
  }
  const service = await startService({
    demo: true,
    dev: true,
    dataDir,
    uiDir,
    appPort,
    apiPort,
    extraArgs: ["--allow-origin", `http://127.0.0.1:${appPort}`],
  });
  const stop = service.stop;
  service.stop = async () => {
    await stop();
    fs.rmSync(uiDir, { recursive: true, force: true });
  };
  return service;
}
