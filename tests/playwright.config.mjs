import { defineConfig } from "@playwright/test";

// Debian's Chromium: Playwright's own browser download does not work here.
export default defineConfig({
  testDir: "./e2e",
  outputDir: "./e2e/test-results",
  workers: 1,
  timeout: 60_000,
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
