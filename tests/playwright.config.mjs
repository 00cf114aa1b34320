import { defineConfig } from "@playwright/test";

// Debian's Chromium: Playwright's own browser download does not work here.
export default defineConfig({
  testDir: "./e2e",
  outputDir: "./e2e/test-results",
  // Files run in two workers, each with its own service on its own ports (see
  // tests/support/service.mjs); TESSARIND_E2E_WORKERS=1 runs them one after another.
  workers: Number(process.env.TESSARIND_E2E_WORKERS) || 2,
  timeout: 120_000,
  // Two workers share two cores: a first render can take a few seconds longer than alone.
  expect: { timeout: 10_000 },
  reporter: [["list"]],
  use: {
    launchOptions: {
      executablePath: "/usr/bin/chromium",
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
    },
    headless: true,
    screenshot: "only-on-failure",
  },
});
