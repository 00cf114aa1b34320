import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen } from "@testing-library/react";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { AISuggestionsPanel } from "./AISuggestionsPanel";
import type { FacetDefinition } from "./types";

const API = "http://127.0.0.1:4100";
const server = setupServer();
beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
afterEach(() => {
  cleanup();
  server.resetHandlers();
});
afterAll(() => server.close());

const therapist: FacetDefinition = {
  id: "fd_therapist",
  key: "preferred_therapist",
  label: "Preferred therapist",
  dataType: "reference",
  configJson: { relatedTargetObjectType: "workspace_user", relationMode: "single" },
  targetObjectType: "contact",
};

describe("suggested properties", () => {
  it("names the members of a reference field, now and as suggested, never by their ids", async () => {
    server.use(
      http.get(`${API}/facets/suggestions`, () =>
        HttpResponse.json([{ id: "fs_1", facetDefinitionId: "fd_therapist", valueText: "wu_2", status: "pending" }]),
      ),
      http.get(`${API}/workspace/users`, () =>
        HttpResponse.json([
          { id: "wu_1", displayName: "Dana Demo" },
          { id: "wu_2", displayName: "Milo Member" },
        ]),
      ),
      http.get(`${API}/workspace/preferences`, () => HttpResponse.json({})),
    );
    render(
      <QueryClientProvider client={createQueryClient()}>
        <AISuggestionsPanel
          facetDefinitions={[therapist]}
          facetValues={[{ facetDefinitionId: "fd_therapist", valueText: "wu_1" }]}
          targetObjectId="con_1"
          targetObjectType="contact"
        />
      </QueryClientProvider>,
    );
    const row = (await screen.findByText("Preferred therapist")).closest("li")!;
    expect(await screen.findByText("Milo Member")).toBeInTheDocument();
    expect(row).toHaveTextContent("Dana Demo");
    expect(row).not.toHaveTextContent("wu_");
  });
});
