import { describe, expect, it } from "vitest";
import { createQueryClient } from "./query-client";
import { queryKeys } from "./query-keys";

describe("query cache", () => {
  it("uses the stated defaults", () => {
    const defaults = createQueryClient().getDefaultOptions();
    expect(defaults.queries).toMatchObject({ staleTime: 60_000, gcTime: 600_000, retry: 1 });
    expect(defaults.mutations?.retry).toBe(false);
  });

  it("invalidating the contacts root refreshes every contacts query, whatever its arguments", async () => {
    const client = createQueryClient();
    const fetched: string[] = [];
    const keys = [
      queryKeys.contacts.detail("c1"),
      queryKeys.contacts.list({ limit: 25, facetFilters: [{ facetDefinitionId: "f", operator: "eq", value: 1 }] }),
      queryKeys.contacts.count({}),
      queryKeys.contacts.appointments("c1"),
      queryKeys.tasks.byContact("c1"),
    ];
    const observers = keys.map((queryKey) =>
      client
        .getQueryCache()
        .build(client, { queryKey: [...queryKey], queryFn: async () => (fetched.push(JSON.stringify(queryKey)), 1) }),
    );
    await Promise.all(observers.map((q) => q.fetch()));
    fetched.length = 0;
    await client.invalidateQueries({ queryKey: queryKeys.contacts.root, refetchType: "all" });
    expect(fetched.sort()).toEqual(
      keys
        .slice(0, 4)
        .map((k) => JSON.stringify(k))
        .sort(),
    );
  });

  it("every resource's root is a prefix of its keys", () => {
    const check = (node: Record<string, unknown>) => {
      const root = node.root as readonly unknown[] | undefined;
      for (const [name, value] of Object.entries(node)) {
        if (name === "root") continue;
        const key = typeof value === "function" ? value("x", "y") : value;
        if (Array.isArray(key) && root) expect(key.slice(0, root.length)).toEqual([...root]);
        else if (value && typeof value === "object" && !Array.isArray(value)) check(value as Record<string, unknown>);
      }
    };
    check(queryKeys as unknown as Record<string, unknown>);
  });
});
