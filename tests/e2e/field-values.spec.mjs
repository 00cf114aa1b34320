import { expect, test } from "./fixtures.mjs";

const sessions = new WeakMap();
async function ownerCookie(service) {
  if (!sessions.has(service)) sessions.set(service, await service.signIn("demo@example.com"));
  return sessions.get(service);
}

async function signIn(context, service) {
  const [name, ...value] = (await ownerCookie(service)).split("=");
  const { hostname } = new URL(service.apiUrl);
  await context.addCookies([
    { name, value: value.join("="), domain: hostname, path: "/", httpOnly: true, sameSite: "Lax" },
  ]);
}

async function api(service, method, path, body) {
  const res = await service.request(method, path, { cookie: await ownerCookie(service), body });
  expect(res.status, `${method} ${path}: ${JSON.stringify(res.body)}`).toBe(200);
  return res.body;
}

/** A fresh contact with a pending AI suggestion, as the simulated activity makes one. */
async function simulatedSuggestion(service) {
  const session = await api(service, "GET", "/auth/get-session");
  const res = await service.request("POST", "/dev/simulate", {
    body: { kind: "ai_suggestion", workspaceId: session.session.activeOrganizationId },
  });
  expect(res.status, JSON.stringify(res.body)).toBe(200);
  return { contactId: res.body.contactId, suggestionId: res.body.facetSuggestionId };
}

/** Fields of every kind the test edits, made once per service. */
const fieldsMade = new WeakMap();
async function customFields(service) {
  if (fieldsMade.has(service)) return fieldsMade.get(service);
  const make = (label, dataType, configJson) =>
    api(service, "POST", "/facets", {
      key: label.toLowerCase().replace(/\W+/g, "_"),
      label,
      dataType,
      configJson,
      targetObjectType: "contact",
      required: false,
      showOnForm: false,
    });
  const fields = {
    nickname: await make("Nickname", "text"),
    visits: await make("Visits", "number"),
    renewal: await make("Renewal date", "date"),
    newsletter: await make("Newsletter", "boolean"),
    tier: await make("Tier", "single_select", {
      options: [
        { label: "Gold", value: "gold", color: "amber" },
        { label: "Silver", value: "silver", color: "gray" },
      ],
    }),
    mobile: await make("Mobile", "telephone"),
  };
  fieldsMade.set(service, fields);
  return fields;
}

async function storedValues(service, contactId) {
  const contact = await api(service, "GET", `/contacts/${contactId}`);
  return Object.fromEntries(contact.facetValues.map((v) => [v.facetDefinitionId, v]));
}

test.describe("field values on the contact page", () => {
  test("values of several types are set and cleared inline and are there after a reload", async ({
    page,
    context,
    service,
  }) => {
    const fields = await customFields(service);
    const { contactId } = await simulatedSuggestion(service);
    await signIn(context, service);
    await page.goto(`/contacts/${contactId}`);
    const properties = page.getByRole("region", { name: "Properties" });

    await properties.getByLabel("Nickname").fill("Jo");
    await properties.getByLabel("Nickname").press("Tab");
    await properties.getByLabel("Visits").fill("3");
    await properties.getByLabel("Visits").press("Enter");
    await properties.getByLabel("Renewal date", { exact: true }).click();
    await page.getByRole("button", { name: "Choose the Year" }).click();
    await page.getByRole("menuitemradio", { name: "2027" }).click();
    await page.getByRole("button", { name: "Choose the Month" }).click();
    await page.getByRole("menuitemradio", { name: "January" }).click();
    await page.getByRole("button", { name: /January 31st, 2027/ }).click();
    await properties.getByLabel("Newsletter").click();
    await properties.getByLabel("Tier").click();
    await page.getByRole("option", { name: "Gold" }).click();
    await properties.getByLabel("Mobile").fill("2025550143");
    await properties.getByLabel("Mobile").blur();

    await expect
      .poll(async () => {
        const values = await storedValues(service, contactId);
        return [
          values[fields.nickname.id]?.valueText,
          Number(values[fields.visits.id]?.valueNumber),
          values[fields.renewal.id]?.valueDate,
          values[fields.newsletter.id]?.valueBoolean,
          values[fields.tier.id]?.valueText,
          values[fields.mobile.id]?.valueText,
        ];
      })
      .toEqual(["Jo", 3, "2027-01-31", true, "gold", "+12025550143"]);

    await page.reload();
    await expect(properties.getByLabel("Nickname")).toHaveValue("Jo");
    await expect(properties.getByLabel("Visits")).toHaveValue("3");
    await expect(properties.getByLabel("Renewal date", { exact: true })).toHaveText("Jan 31, 2027");
    await expect(properties.getByLabel("Newsletter")).toHaveAttribute("aria-checked", "true");
    await expect(properties.getByLabel("Tier")).toHaveText(/Gold/);
    await expect(properties.getByLabel("Mobile")).toHaveValue("(202) 555-0143");

    // Clearing sends the field with null; the others stay.
    await properties.getByLabel("Nickname").fill("");
    await properties.getByLabel("Visits").fill("");
    await properties.getByLabel("Visits").blur();
    await properties.getByLabel("Tier").click();
    await page.getByRole("option", { name: "Gold" }).click();
    await expect
      .poll(async () => {
        const values = await storedValues(service, contactId);
        return [fields.nickname.id, fields.visits.id, fields.tier.id, fields.renewal.id].map((id) => id in values);
      })
      .toEqual([false, false, false, true]);

    await page.reload();
    await expect(properties.getByLabel("Renewal date", { exact: true })).toHaveText("Jan 31, 2027");
    await expect(properties.getByLabel("Nickname")).toHaveValue("");
    await expect(properties.getByLabel("Visits")).toHaveValue("");
    await expect(properties.getByLabel("Tier")).toHaveText("Set tier");
  });

  test("an AI suggestion is applied, another dismissed", async ({ page, context, service }) => {
    const applied = await simulatedSuggestion(service);
    const dismissed = await simulatedSuggestion(service);
    await signIn(context, service);

    await page.goto(`/contacts/${applied.contactId}`);
    const panel = page.getByRole("region", { name: "Suggested properties" });
    const row = panel.getByRole("listitem", { name: "Type", exact: true });
    await expect(row).toContainText("Type");
    await expect(row).toContainText("Customer");
    await row.getByRole("button", { name: "Apply" }).click();
    await expect(page.getByText("Suggestion applied")).toBeVisible();
    await expect(row).toBeHidden();
    await expect(page.getByRole("region", { name: "Properties" }).getByLabel("Type")).toHaveText(/Customer/);

    await page.goto(`/contacts/${dismissed.contactId}`);
    const other = panel.getByRole("listitem", { name: "Type", exact: true });
    await other.getByRole("button", { name: "Dismiss" }).click();
    await expect(page.getByText("Suggestion dismissed")).toBeVisible();
    await expect(other).toBeHidden();
    const pending = await api(
      service,
      "GET",
      `/facets/suggestions?targetObjectId=${dismissed.contactId}&targetObjectType=contact`,
    );
    expect(pending.map((s) => s.id)).not.toContain(dismissed.suggestionId);
    await page.reload();
    await expect(page.getByRole("region", { name: "Properties" }).getByLabel("Type")).toHaveText("Set type");
  });

  test("an unknown contact says so", async ({ page, context, service }) => {
    await signIn(context, service);
    await page.goto("/contacts/ct_missing");
    await expect(page.getByText("Contact not found")).toBeVisible();
  });
});

test("the workspace's main line number is typed with a country and saved when the field is left", async ({
  page,
  context,
  service,
}) => {
  await signIn(context, service);
  await page.goto("/settings/workspace");
  const row = page.getByRole("region", { name: "Regional & formatting" });
  await row.getByRole("button", { name: /^Country: / }).click();
  await page.getByPlaceholder("Search countries...").fill("united kingdom");
  await page.getByRole("option", { name: /United Kingdom/ }).click();
  await row.getByLabel("Main line number").fill("02079460958");
  await expect(row.getByLabel("Main line number")).toHaveValue("020 7946 0958");
  await row.getByLabel("Main line number").press("Enter");
  await expect(page.getByText("Preferences updated.")).toBeVisible();
  const defaults = await api(service, "GET", "/workspace/preferences/defaults");
  expect(defaults.data.mainLinePhoneNumber).toBe("+442079460958");

  await page.reload();
  await expect(row.getByLabel("Main line number")).toHaveValue("020 7946 0958");
  await expect(row.getByRole("button", { name: "Country: United Kingdom" })).toBeVisible();
});
