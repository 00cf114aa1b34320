import { expect, mod, signInWithCookie, test } from "./fixtures.mjs";

/** A domain's verification state, in its row or in its DNS records. */
const domainState = (scope) => scope.getByRole("status", { name: "Verification status" });
/** The block list's row whose address or number cell is exactly `identifier`. */
const blockedRow = (blockList, identifier) =>
  blockList.getByRole("row").filter({ has: blockList.page().getByRole("cell", { name: identifier, exact: true }) });

test.beforeEach(async ({ context, service }) => {
  await signInWithCookie(context, service, "demo@example.com");
});

test("an owner searches the offers of an area code and buys a number", async ({ page }) => {
  await page.goto("/settings/channels");
  const numbers = page.getByRole("region", { name: "Phone Numbers" });
  await expect(numbers.getByText("+1 512 555 0100")).toBeVisible();

  await numbers.getByRole("button", { name: "Add Phone Number" }).click();
  const dialog = page.getByRole("dialog", { name: "Add Phone Number" });
  await dialog.getByLabel("Area Code (optional)").fill("415");
  await dialog.getByRole("button", { name: "Search Available Numbers" }).click();
  const offers = dialog.getByRole("listbox", { name: "Available numbers" }).getByRole("option");
  await expect(offers).toHaveCount(10);
  const first = offers.first();
  const national = (await first.getByText(/^\(\d{3}\) \d{3}-\d{4}$/).textContent()).trim();
  await expect(first).toContainText("San Francisco, CA");
  await first.click();
  await dialog.getByRole("button", { name: "Add Number" }).click();

  await expect(page.getByText("Phone number added successfully")).toBeVisible();
  await expect(dialog).toBeHidden();
  const digits = national.replace(/\D/g, "");
  const international = `+1 ${digits.slice(0, 3)} ${digits.slice(3, 6)} ${digits.slice(6)}`;
  const row = numbers.getByRole("group", { name: international, exact: true });
  await expect(row).toContainText(international);
  await expect(row.getByText("Voice")).toBeVisible();

  // The number in use by the front desk can neither be reserved nor archived.
  await numbers.getByRole("button", { name: "Actions for +1 512 555 0100" }).click();
  await expect(page.getByRole("menuitem", { name: "Reserve for appt. reminders" })).toBeDisabled();
  await expect(page.getByRole("menuitem", { name: "Archive" })).toBeDisabled();
  await page.keyboard.press("Escape");

  // The new one can: it starts its archiving period.
  await row.getByRole("button", { name: `Actions for ${international}` }).click();
  await page.getByRole("menuitem", { name: "Archive" }).click();
  const confirm = page.getByRole("alertdialog", { name: "Archive Phone Number" });
  await expect(confirm).toContainText(`Are you sure you want to archive ${international}?`);
  await confirm.getByRole("button", { name: "Archive" }).click();
  await expect(page.getByText("Phone number archived")).toBeVisible();
  await expect(row.getByText("Archiving")).toBeVisible();
});

test("an owner adds a domain, copies its records and sees it verify", async ({ page, context, service }) => {
  await context.grantPermissions(["clipboard-read", "clipboard-write"], {
    origin: service.appUrl,
  });
  await page.goto("/settings/channels");
  const domains = page.getByRole("region", { name: "Email Domains" });
  await expect(domainState(domains.getByRole("group", { name: "demo-workspace.example", exact: true }))).toHaveText(
    "Verified",
  );

  await domains.getByRole("button", { name: "Add Domain" }).click();
  const add = page.getByRole("dialog", { name: "Add Custom Domain" });
  await add.getByLabel("Domain").fill("-clinic.example");
  await expect(add.getByText("Please enter a valid domain (e.g. example.com)")).toBeVisible();
  await add.getByLabel("Domain").fill("physio-clinic.example");
  await add.getByLabel("Domain").press(`${mod}+Enter`);
  await expect(page.getByText("Domain added. Please configure DNS records.")).toBeVisible();

  const dns = page.getByRole("dialog", { name: "DNS Records for physio-clinic.example" });
  await expect(dns.getByRole("row")).toHaveCount(1 + 3 + 2 + 1);
  await expect(dns.getByRole("row").nth(1)).toContainText("CNAME");
  await expect(domainState(dns)).toHaveText("Pending");
  const firstName = (await dns.getByRole("row").nth(1).getByRole("code").first().textContent()).trim();
  await dns.getByRole("button", { name: "Copy name" }).first().click();
  await expect(page.getByText("Copied to clipboard")).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(firstName);

  // Records propagate a few seconds after they are published; checking again finds them.
  const verify = dns.getByRole("button", { name: /Verify Domain|Verifying/ });
  await expect(async () => {
    if (await verify.isEnabled()) await verify.click();
    await expect(domainState(dns)).toHaveText("Verified", { timeout: 1500 });
  }).toPass({ timeout: 40_000, intervals: [2000] });
  await expect(verify).toBeDisabled();
  await page.keyboard.press("Escape");
  await expect(domainState(domains.getByRole("group", { name: "physio-clinic.example", exact: true }))).toHaveText(
    "Verified",
  );
});

test("a member blocks an address, finds it and unblocks it", async ({ page, context, service }) => {
  await signInWithCookie(context, service, "member@example.com");
  await page.goto("/settings/compliance");
  const blockList = page.getByRole("region", { name: "Block list" });
  await expect(blockedRow(blockList, "old.address@example.net")).toContainText("Bounced");

  await page.keyboard.press(`${mod}+n`);
  const dialog = page.getByRole("dialog", { name: "Block a contact" });
  await dialog.getByRole("button", { name: "Block" }).click();
  await expect(dialog.getByText("Required")).toBeVisible();
  await dialog.getByLabel("Email address").fill("  Spam.Sender@Example.com ");
  await dialog.getByRole("button", { name: "Block" }).click();
  await expect(page.getByText("Suppression added")).toBeVisible();
  await expect(dialog).toBeHidden();
  const row = blockedRow(blockList, "spam.sender@example.com");
  await expect(row).toContainText("Email");
  await expect(row).toContainText("Manual");

  await blockList.getByLabel("Search by email or phone").fill("SPAM");
  await expect(blockList.getByRole("row"), "the header and the one match").toHaveCount(2);

  await row.getByRole("button", { name: "Actions for spam.sender@example.com" }).click();
  await page.getByRole("menuitem", { name: "Remove" }).click();
  const confirm = page.getByRole("alertdialog", { name: "Unblock contact" });
  await expect(confirm).toContainText(
    "Are you sure you want to unblock spam.sender@example.com? They will be able to receive messages again.",
  );
  await confirm.getByRole("button", { name: "Unblock" }).click();
  await expect(page.getByText("Suppression removed")).toBeVisible();
  await expect(row).toHaveCount(0);
  await expect(blockList.getByText("No results found.")).toBeVisible();
});
