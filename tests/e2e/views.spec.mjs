// Saved views end to end: the owner builds a filter on the contacts list, saves it as a view
// and shares it; a second member sees it, cannot rename, re-share or delete it, and copies it.
import { test, expect, signInWithCookie } from "./fixtures.mjs";

async function openContacts(page) {
  await page.goto("/contacts");
  await expect(page.getByRole("row").nth(1)).toBeVisible({ timeout: 20_000 });
}

// The list's rows of contacts: rows with cells, not the header (loading rows are hidden from the tree).
const contactRows = (page) => page.getByRole("row").filter({ has: page.getByRole("cell") });

test("a shared view reaches a second member, who can copy it but not change it", async ({ browser, service }) => {
  const ownerContext = await browser.newContext();
  await signInWithCookie(ownerContext, service, "demo@example.com");
  const owner = await ownerContext.newPage();
  await openContacts(owner);

  await owner.getByRole("button", { name: "Filter", exact: true }).click();
  await owner.getByRole("menuitem", { name: /First Name/ }).click();
  await owner.getByPlaceholder("Enter first name...").fill("Avery");
  await owner.keyboard.press("Enter");
  await expect(owner.getByRole("group", { name: / filter$/ })).toHaveCount(1);
  await expect(contactRows(owner)).toHaveCount(1);
  await expect(contactRows(owner).first()).toContainText("Avery Collins");
  await expect(owner).toHaveURL(/facetFilters=/);

  await owner.getByRole("button", { name: "Save", exact: true }).click();
  const dialog = owner.getByRole("dialog", { name: "Save as View" });
  await dialog.getByPlaceholder("View name").fill("Avery only");
  await dialog.getByRole("button", { name: "Save" }).click();
  await expect(owner.getByText("View created")).toBeVisible();
  const ownersView = owner.getByRole("toolbar", { name: "Views" }).getByRole("button", { name: "Avery only" });
  await expect(ownersView).toHaveAttribute("aria-pressed", "true");
  await expect(owner).toHaveURL(/viewId=view_/);

  await ownersView.click({ button: "right" });
  await owner.getByRole("menuitem", { name: "Visibility" }).click();
  await owner.getByRole("menuitemradio", { name: "Everyone" }).click();
  await expect(owner.getByText("View shared with everyone")).toBeVisible();
  await expect(ownersView.getByLabel("Shared with everyone")).toBeVisible();

  const memberContext = await browser.newContext();
  await signInWithCookie(memberContext, service, "member@example.com");
  const member = await memberContext.newPage();
  await openContacts(member);
  const shared = member.getByRole("toolbar", { name: "Views" }).getByRole("button", { name: "Avery only" });
  await shared.click();
  await expect(contactRows(member)).toHaveCount(1);
  await expect(member.getByRole("group", { name: "First Name filter" })).toContainText("Avery");

  await shared.click({ button: "right" });
  for (const item of ["Rename", "Visibility", "Delete"])
    await expect(member.getByRole("menuitem", { name: item })).toHaveAttribute("data-disabled", "");
  await member.getByRole("menuitem", { name: "Duplicate" }).click();
  await expect(member.getByText("View duplicated")).toBeVisible();
  const copy = member.getByRole("toolbar", { name: "Views" }).getByRole("button", { name: "Avery only (copy)" });
  await expect(copy).toHaveAttribute("aria-pressed", "true");
  await expect(contactRows(member)).toHaveCount(1);
  await copy.click({ button: "right" });
  await expect(member.getByRole("menuitem", { name: "Rename" })).not.toHaveAttribute("data-disabled", "");
  await member.keyboard.press("Escape");

  // The copy is the member's own: the owner does not see it.
  await owner.reload();
  await expect(owner.getByRole("button", { name: "Avery only (copy)" })).toHaveCount(0);

  await ownerContext.close();
  await memberContext.close();
});
