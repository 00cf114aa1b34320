import { useState } from "react";
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { ReferencePicker } from "./ReferencePicker";

const API = "http://127.0.0.1:4100";
const server = setupServer();
const listRequests: URL[] = [];
beforeAll(() => {
  server.listen({ onUnhandledRequest: "error" });
  Element.prototype.scrollIntoView ??= () => {};
});
afterEach(() => {
  cleanup();
  server.resetHandlers();
  listRequests.length = 0;
  vi.useRealTimers();
});
afterAll(() => server.close());

function serve() {
  server.use(
    http.get(`${API}/facets`, ({ request }) => {
      const target = new URL(request.url).searchParams.get("targetObjectType");
      return HttpResponse.json(
        target === "contact"
          ? [
              { id: "fd_first", key: "first_name", label: "First Name", dataType: "text", targetObjectType: "contact" },
              { id: "fd_last", key: "last_name", label: "Last Name", dataType: "text", targetObjectType: "contact" },
            ]
          : [],
      );
    }),
    http.get(`${API}/contacts`, ({ request }) => {
      listRequests.push(new URL(request.url));
      return HttpResponse.json({
        items: [
          { id: "con_1", facetValues: [{ facetDefinitionId: "fd_first", valueText: "Alice" }] },
          { id: "con_2", facetValues: [] },
        ],
        pageInfo: {},
      });
    }),
    http.get(`${API}/contacts/:id`, ({ params }) =>
      HttpResponse.json({ id: params.id, facetValues: [{ facetDefinitionId: "fd_first", valueText: "Alice" }] }),
    ),
    http.get(`${API}/workspace/users`, () =>
      HttpResponse.json([
        { id: "wu_1", displayName: "Dana Scully", email: "dana@x.io" },
        { id: "wu_2", displayName: "Fox Mulder", email: "fox@x.io" },
      ]),
    ),
  );
}

function Harness(props: { target: string; onChange: (v: unknown) => void }) {
  const [value, setValue] = useState<string | string[] | null>(null);
  return (
    <QueryClientProvider client={createQueryClient()}>
      <ReferencePicker
        target={props.target}
        value={value}
        placeholder="Set partner"
        onChange={(next) => {
          setValue(next);
          props.onChange(next);
        }}
      />
    </QueryClientProvider>
  );
}

describe("ReferencePicker", () => {
  it("lists the first 25 contacts, then searches by first name with a like filter after a 300 ms pause", async () => {
    serve();
    const onChange = vi.fn();
    const user = userEvent.setup({ advanceTimers: (ms) => vi.advanceTimersByTime(ms) });
    vi.useFakeTimers({ shouldAdvanceTime: true });
    render(<Harness target="contact" onChange={onChange} />);

    await user.click(screen.getByRole("combobox"));
    expect(await screen.findByRole("option", { name: "Alice" })).toBeInTheDocument();
    expect(screen.getByRole("option", { name: "con_2" })).toBeInTheDocument();
    expect(listRequests).toHaveLength(1);
    expect(Object.fromEntries(listRequests[0]!.searchParams)).toEqual({ limit: "25" });

    await user.type(screen.getByPlaceholderText("Search..."), " al ");
    expect(listRequests).toHaveLength(1);
    await act(async () => vi.advanceTimersByTime(300));
    await waitFor(() => expect(listRequests).toHaveLength(2));
    expect(listRequests[1]!.searchParams.get("limit")).toBe("25");
    expect(JSON.parse(listRequests[1]!.searchParams.get("facetFilters")!)).toEqual([
      { facetDefinitionId: "fd_first", operator: "like", value: "%al%" },
    ]);

    await user.click(screen.getByRole("option", { name: "Alice" }));
    expect(onChange).toHaveBeenLastCalledWith("con_1");
    expect(screen.getByRole("combobox")).toHaveTextContent("Alice");
  });

  it("filters members locally by display name", async () => {
    serve();
    const onChange = vi.fn();
    const user = userEvent.setup();
    render(<Harness target="workspace_user" onChange={onChange} />);
    await user.click(screen.getByRole("combobox"));
    await user.type(screen.getByPlaceholderText("Search..."), "mul");
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["Fox Mulder"]);
    await user.click(screen.getByRole("option", { name: "Fox Mulder" }));
    expect(onChange).toHaveBeenLastCalledWith("wu_2");
    expect(listRequests).toHaveLength(0);

    // Clearing empties the field without opening the list; its button stands beside the
    // picker's own, never inside it.
    expect(screen.getByRole("combobox")).not.toContainElement(screen.getByRole("button", { name: "Clear" }));
    await user.click(screen.getByRole("button", { name: "Clear" }));
    expect(onChange).toHaveBeenLastCalledWith(null);
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(screen.getByRole("combobox")).toHaveTextContent("Set partner");
  });
});
