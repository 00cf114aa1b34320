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
  // A file that tells its stories as one member says so once: test.use({ signedInAs: OWNER }).
  signedInAs: [null, { option: true }],
  signedIn: [
    async ({ context, service, signedInAs }, use) => {
      if (signedInAs) await signInWithCookie(context, service, signedInAs);
      await use(signedInAs);
    },
    { auto: true },
  ],
});

/** The owner of the demo workspace. */
export const OWNER = "demo@example.com";

const ownerSessions = new WeakMap();
/** The owner's session cookie for calls to the service, made once per service. */
export async function ownerCookie(service) {
  if (!ownerSessions.has(service)) ownerSessions.set(service, await service.signIn(OWNER));
  return ownerSessions.get(service);
}

/** Calls the service as the owner; answers the response, whatever its status. */
export async function ownerRequest(service, method, path, body) {
  return service.request(method, path, { cookie: await ownerCookie(service), body });
}

/** Calls the service as the owner and expects it to succeed; answers the body. */
export async function ownerApi(service, method, path, body) {
  const res = await ownerRequest(service, method, path, body);
  expect(res.status, `${method} ${path}: ${JSON.stringify(res.body)}`).toBe(200);
  return res.body;
}

/** Makes a contact of the demo workspace with a first and a last name; answers its id. */
export async function contactNamed(service, first, last) {
  const definitions = await ownerApi(service, "GET", "/facets?targetObjectType=contact");
  const id = (key) => definitions.find((d) => d.key === key).id;
  const contact = await ownerApi(service, "POST", "/contacts", {});
  await ownerApi(service, "POST", "/facets/values/batch", {
    targetObjectId: contact.id,
    targetObjectType: "contact",
    values: [
      { facetDefinitionId: id("first_name"), valueText: first },
      { facetDefinitionId: id("last_name"), valueText: last },
    ],
  });
  return contact.id;
}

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
