// A bare page around the database host, for browser tests and benchmarks of the store
// without the rest of the user interface: /db/harness/?workspace=<id>
import type { SyncEntry } from "@/db/apply";

const params = new URLSearchParams(location.search);
// storage=idb: behave as the desktop shell does (IndexedDB instead of the origin-private file system).
if (params.get("storage") === "idb") Object.assign(window, { __TESSARIND_INTERNALS__: {} });
const { applyBatch, ensureTables, getDb, getIsLeader, onLeaderChange, openingTimings, ready } =
  await import("@/db/host");
const { applyEntriesInTx } = await import("@/db/apply");
// report=<address>: tell a driver outside the browser (the shell's benchmark) how the opening went.
const report = params.get("report");
const tell = (kind: string, data: unknown) =>
  report ? fetch(`${report}/report/${kind}`, { method: "POST", body: JSON.stringify(data) }) : undefined;

const workspaceId = params.get("workspace") ?? "";
const status = document.getElementById("status")!;

const api = {
  workspaceId,
  leader: () => getIsLeader(),
  timings: openingTimings,
  ready: () => ready(workspaceId).then(() => true),
  ensureTables: () => ensureTables(workspaceId).then(() => true),
  query: async (sql: string, values: unknown[] = []) => (await getDb().query(sql, values)).rows,
  /** Applies entries in one transaction with the engine's statements. */
  apply: (entries: SyncEntry[]) => getDb().transaction((tx) => applyEntriesInTx(tx, entries)),
  /** The engine's own bulk insert: every row of one table in one statement per page. */
  rawInsert: async (table: string, rows: Record<string, unknown>[]) => {
    const columns = Object.keys(rows[0]);
    await getDb().transaction(async (tx) => {
      for (let i = 0; i < rows.length; i += 500) {
        const page = rows.slice(i, i + 500);
        const values: unknown[] = [];
        const tuples = page.map(
          (row) => `(${columns.map((c) => (values.push(row[c]), `$${values.length}`)).join(", ")})`,
        );
        await tx.query(
          `INSERT INTO "${table}" (${columns.map((c) => `"${c}"`).join(", ")}) VALUES ${tuples.join(", ")}`,
          values,
        );
      }
    });
  },
};
(window as unknown as { store: typeof api }).store = api;
onLeaderChange((leader) => (status.textContent = leader ? "leader" : "follower"));
// fill=<rows>: a store holding fewer contacts gets that many first (for reopening measurements).
const fill = Number(params.get("fill") ?? 0);
async function filled() {
  const [{ n }] = (await api.query(`SELECT count(*)::int AS n FROM contacts`)) as { n: number }[];
  if (n >= fill) return;
  const now = new Date().toISOString();
  const rows = Array.from({ length: fill - n }, (_, i) => ({
    id: `contact_fill_${n + i}`,
    object: "contact",
    workspaceId: "ws_bench",
    syncVersion: n + i + 1,
    createdAt: now,
    updatedAt: now,
    firstName: `First ${n + i}`,
    lastName: `Last ${n + i}`,
    email: `c${n + i}@example.com`,
  }));
  // checkpoint=1: through the worker's batches as a snapshot fills the store, ending with the
  // checkpoint (and whatever else) the worker does after one.
  if (params.get("checkpoint") === "1") {
    for (let i = 0; i < rows.length; i += 5000) {
      const page = rows.slice(i, i + 5000);
      const entries = page.map((row) => ({
        id: row.syncVersion,
        table: "contacts",
        operation: "insert",
        rowId: row.id,
        syncVersion: row.syncVersion,
        data: row,
      }));
      await applyBatch({ entries, snapshotProgress: i + 5000 >= rows.length ? null : undefined });
    }
  } else for (let i = 0; i < rows.length; i += 5000) await api.rawInsert("contacts", rows.slice(i, i + 5000));
}
ensureTables(workspaceId).then(
  async () => {
    const timings = { ...openingTimings };
    if (fill > 0) await filled();
    status.dataset.ready = "true";
    void tell("ready", timings);
  },
  (error) => {
    status.dataset.error = String(error?.message ?? error);
    void tell("error", { message: status.dataset.error });
  },
);
