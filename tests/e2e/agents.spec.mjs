import { expect, signInWithCookie, test } from "./fixtures.mjs";

// The demo workspace's agent settings, put back after each test so the other
// browser tests see the demo as seeded.
const seeded = {
  agentName: "Ava",
  agentVoice: "coral",
  agentTone: "professional",
  agentLanguages: ["English", "Spanish"],
};

// Sign-in codes are rate-limited per address: one API session per service.
const apiSessions = new WeakMap();
async function ownerCookie(service) {
  if (!apiSessions.has(service)) apiSessions.set(service, await service.signIn("demo@example.com"));
  return apiSessions.get(service);
}

test.afterEach(async ({ service }) => {
  const cookie = await ownerCookie(service);
  await service.request("PATCH", "/workspace/preferences/defaults", { cookie, body: { data: seeded } });
});

async function openAgentSection(page, context, service) {
  await signInWithCookie(context, service, "demo@example.com");
  await page.goto("/settings/workspace");
  const section = page.getByRole("region", { name: "Agent" });
  await expect(section.getByLabel("Agent name")).toHaveValue("Ava");
  return section;
}

test("voice previews play the app's own samples one at a time", async ({ page, context, service }) => {
  const section = await openAgentSection(page, context, service);
  const voice = section.getByRole("button", { name: "Agent voice" });
  await expect(voice).toHaveText("Coral");
  await voice.click();
  const menu = page.getByRole("list", { name: "Voices" });

  const sample = (id) =>
    page.waitForResponse((response) => new URL(response.url()).pathname === `/audio/voices/${id}.mp3`);
  const ashLoaded = sample("ash");
  await menu.getByRole("button", { name: "Play Ash preview" }).click();
  const ash = await ashLoaded;
  expect(new URL(ash.url()).origin, "served by the app itself").toBe(new URL(page.url()).origin);
  expect(ash.status()).toBeLessThan(300);
  expect(ash.headers()["content-type"]).toBe("audio/mpeg");
  await expect(menu.getByRole("button", { name: "Stop Ash preview" })).toBeVisible();

  // Coral while Ash plays: Ash stops, Coral starts; Coral again: it stops.
  const coralLoaded = sample("coral");
  await menu.getByRole("button", { name: "Play Coral preview" }).click();
  expect((await coralLoaded).status()).toBeLessThan(300);
  await expect(menu.getByRole("button", { name: "Stop Coral preview" })).toBeVisible();
  await expect(menu.getByRole("button", { name: "Play Ash preview" })).toBeVisible();
  await menu.getByRole("button", { name: "Stop Coral preview" }).click();
  await expect(menu.getByRole("button", { name: "Play Coral preview" })).toBeVisible();
  await expect(menu.getByRole("button", { name: /^Stop / })).toHaveCount(0);
  await expect(page.getByText("Could not load voice preview")).toHaveCount(0);

  // A sample plays to its end and its button turns back to play.
  await menu.getByRole("button", { name: "Play Echo preview" }).click();
  await expect(menu.getByRole("button", { name: "Stop Echo preview" })).toBeVisible();
  await expect(menu.getByRole("button", { name: "Play Echo preview" })).toBeVisible({ timeout: 15_000 });
  await expect(voice, "previewing never changes the chosen voice").toHaveText("Coral");

  await page.keyboard.press("Escape");
  await expect(menu).toHaveCount(0);
});

test("the agent section saves each change and shows it after a reload", async ({ page, context, service }) => {
  const section = await openAgentSection(page, context, service);

  const name = section.getByLabel("Agent name");
  await name.fill("  Nova  ");
  await name.press("Enter");
  await expect(name).toHaveValue("Nova");
  await expect(page.getByText("Preferences updated.").first()).toBeVisible();

  await section.getByRole("button", { name: "Agent voice" }).click();
  await page.getByRole("list", { name: "Voices" }).getByRole("button", { name: /^Sage/ }).click();
  await expect(page.getByRole("list", { name: "Voices" })).toHaveCount(0);
  await expect(section.getByRole("button", { name: "Agent voice" })).toHaveText("Sage");

  await section.getByRole("combobox", { name: "Agent tone" }).click();
  await page.getByRole("option", { name: /^Empathetic/ }).click();
  await expect(section.getByRole("combobox", { name: "Agent tone" })).toHaveText("Empathetic");

  const languages = section.getByRole("button", { name: "Agent languages" });
  await expect(languages).toHaveText("English + 1 more");
  await languages.click();
  const list = page.getByRole("group", { name: "Languages" });
  await expect(list.getByRole("checkbox", { name: "English" })).toBeDisabled();
  await list.getByRole("checkbox", { name: "French" }).click();
  await list.getByRole("checkbox", { name: "German" }).click();
  await list.getByRole("checkbox", { name: "Spanish" }).click();
  await expect(languages).toHaveText("English + 2 more");
  await page.keyboard.press("Escape");

  // Each change went to the service on its own; the page reads them back.
  await expect
    .poll(async () => {
      const cookie = await ownerCookie(service);
      const { body } = await service.request("GET", "/workspace/preferences/defaults", { cookie });
      return body.data.agentLanguages;
    })
    .toEqual(["English", "French", "German"]);
  await page.reload();
  await expect(section.getByLabel("Agent name")).toHaveValue("Nova");
  await expect(section.getByRole("button", { name: "Agent voice" })).toHaveText("Sage");
  await expect(section.getByRole("combobox", { name: "Agent tone" })).toHaveText("Empathetic");
  await expect(section.getByRole("button", { name: "Agent languages" })).toHaveText("English + 2 more");
});
