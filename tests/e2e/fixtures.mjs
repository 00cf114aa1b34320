// Shared set-up for the browser tests: one real local service per test file (fresh data
// folder, demo data), and helpers that sign in through the real screens or through the API.
import { test as base, expect } from "@playwright/test";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startService } from "../support/service.mjs";

export { expect };

export const test = base.extend({
  service: [
    // eslint-disable-next-line no-empty-pattern
    async ({}, use) => {
      const dataDir = mkdtempSync(join(tmpdir(), "tessarind-e2e-"));
      const service = await startService({ demo: true, dev: true, dataDir });
      try {
        await use(service);
      } finally {
        await service.stop();
        rmSync(dataDir, { recursive: true, force: true });
      }
    },
    { scope: "worker" },
  ],
  baseURL: async ({ service }, use) => use(service.appUrl),
});

export const mod = process.platform === "darwin" ? "Meta" : "Control";

/** Signs in through the e-mail code screens, reading the code from the outbox. */
export async function signInThroughScreens(page, service, email, { expectPath } = {}) {
  await page.getByLabel("Email").fill(email);
  await page.getByRole("button", { name: "Continue" }).click();
  await expect(page.getByText("Check your email")).toBeVisible();
  const code = await service.latestCode(email);
  await page.getByLabel("Verification code").click();
  await page.keyboard.type(code);
  if (expectPath) await expect(page).toHaveURL(expectPath);
}

/** Puts a session cookie made through the API into the browser context. */
export async function signInWithCookie(context, service, email) {
  const header = await service.signIn(email);
  const url = new URL(service.apiUrl);
  const cookies = header
    .split(/;\s*/)
    .map((pair) => pair.split("="))
    .filter(([name, value]) => name && value !== undefined)
    .map(([name, ...rest]) => ({
      name,
      value: rest.join("="),
      domain: url.hostname,
      path: "/",
      httpOnly: true,
      sameSite: "Lax",
    }));
  await context.addCookies(cookies);
}

/** Opens the select named `label` inside `scope` and picks the option named `option` (the list opens over the page). */
export async function choose(scope, label, option) {
  await scope.getByRole("combobox", { name: label, exact: true }).click();
  const page = typeof scope.page === "function" ? scope.page() : scope;
  await page.getByRole("option", { name: option, exact: true }).click();
}
