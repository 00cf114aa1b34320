import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { EmailDomainsSection } from "./EmailDomainsSection";

const API = "http://127.0.0.1:4100";
const server = setupServer();
beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
afterEach(() => {
  cleanup();
  server.resetHandlers();
});
afterAll(() => server.close());

const domain = (over: Record<string, unknown>) => ({
  id: "dom_1",
  domain: "example.com",
  type: "custom",
  status: "verified",
  dkimStatus: "success",
  mailFromStatus: "success",
  dkimTokens: [{ name: "s._domainkey.example.com", value: "s.dkim.host" }],
  mailFromRecords: [],
  inboundMxRecord: null,
  usage: { outboundSenders: { count: 0, items: [] } },
  ...over,
});

function renderWith(domains: unknown[]) {
  server.use(http.get(`${API}/channels/email/domains`, () => HttpResponse.json(domains)));
  return render(
    <QueryClientProvider client={createQueryClient()}>
      <EmailDomainsSection />
    </QueryClientProvider>,
  );
}

async function menuOf(name: string) {
  await userEvent.click(await screen.findByRole("button", { name: `Actions for ${name}` }));
  return screen.getAllByRole("menuitem").map((item) => [item.textContent, item.hasAttribute("data-disabled")]);
}

describe("EmailDomainsSection row menu", () => {
  it("offers archiving only for custom domains, and unarchiving while one is archiving", async () => {
    renderWith([
      domain({ id: "d1", domain: "sub.provided.example", type: "provisioned", dkimTokens: [], status: "pending" }),
      domain({ id: "d2", domain: "shop.example", status: "archiving" }),
      domain({ id: "d3", domain: "partial.example", mailFromStatus: "not_started" }),
    ]);
    expect(await menuOf("sub.provided.example")).toEqual([["Verify Domain", false]]);
    await userEvent.keyboard("{Escape}");
    expect(await menuOf("shop.example")).toEqual([
      ["View DNS Records", false],
      ["Verify Domain", true],
      ["Unarchive", false],
    ]);
    await userEvent.keyboard("{Escape}");
    expect(await menuOf("partial.example")).toEqual([
      ["View DNS Records", false],
      ["Verify Domain", false],
      ["Archive", false],
    ]);
    await userEvent.keyboard("{Escape}");
    const stateOf = (name: string) =>
      within(screen.getByRole("group", { name })).getByRole("status", { name: "Verification status" }).textContent;
    expect(["sub.provided.example", "shop.example", "partial.example"].map(stateOf)).toEqual([
      "Pending",
      "Archiving",
      "Partial",
    ]);
  });
});
