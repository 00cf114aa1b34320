import { describe, expect, it, vi } from "vitest";
import { createStore } from "./store";

function storeWith(rows: Record<string, Record<string, unknown>>) {
  const load = vi.fn(async (_table: string, ids: string[]) =>
    ids.filter((id) => rows[id]).map((id) => ({ ...rows[id] })),
  );
  return { store: createStore(load), load };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe("client store", () => {
  it("loads every reference read in one turn with a single query", async () => {
    const rows = Object.fromEntries(Array.from({ length: 10 }, (_, i) => [`c${i}`, { id: `c${i}`, syncVersion: 1 }]));
    const { store, load } = storeWith(rows);
    const refs = Object.keys(rows).map((id) => store.contacts.get(id));
    expect(refs.map((r) => r.value)).toEqual(Array(10).fill(undefined));
    await flush();
    expect(load).toHaveBeenCalledTimes(1);
    expect(load.mock.calls[0][1]).toHaveLength(10);
    expect(refs.every((r) => r.loaded)).toBe(true);
  });

  it.each([
    ["the same version leaves the held object untouched", 1, "Old"],
    ["another version updates the held object in place", 2, "New"],
  ])("put with %s", (_name, version, expected) => {
    const { store } = storeWith({});
    const [held] = store.contacts.put({ id: "c1", syncVersion: 1, firstName: "Old" });
    const seen = vi.fn();
    store.contacts.get("c1").subscribe(seen);
    const [after] = store.contacts.put({ id: "c1", syncVersion: version, firstName: "New" });
    expect(after).toBe(held);
    expect(held.firstName).toBe(expected);
    expect(seen).toHaveBeenCalledTimes(version === 1 ? 0 : 1);
  });

  it("leaves a reference to a missing row unloaded and asks again on the next read", async () => {
    const { store, load } = storeWith({});
    const ref = store.contacts.get("gone");
    expect(ref.value).toBeUndefined();
    await flush();
    expect(ref.loaded).toBe(false);
    expect(ref.value).toBeUndefined();
    await flush();
    expect(load).toHaveBeenCalledTimes(2);
  });
});
