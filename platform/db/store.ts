// The client store: records loaded from the local store by id, with references that tell
// their readers when their data changes. Ids asked for in one turn load in one query.
import { getDb } from "./host";

type Row = Record<string, unknown>;
type Listener = () => void;

export interface CollectionConfig<T extends Row> {
  toModel: (row: Row) => T;
  loadByIds: (ids: string[]) => Promise<Row[]>;
  versionOf: (model: T) => unknown;
}

export class EntityRef<T extends Row> {
  private data: T | undefined;
  private readonly listeners = new Set<Listener>();
  /** Changes whenever the data does, so readers can tell an in-place update happened. */
  revision = 0;

  constructor(
    readonly id: string,
    private readonly owner: Collection<T>,
  ) {}

  /** The data if loaded; otherwise asks for it and yields nothing for now. */
  get value(): T | undefined {
    if (this.data === undefined) this.owner.schedule(this.id);
    return this.data;
  }

  get loaded(): boolean {
    return this.data !== undefined;
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Stores a row; returns whether the data changed. */
  receive(row: T): boolean {
    if (this.data === undefined) {
      this.data = row;
    } else if (this.owner.config.versionOf(this.data) !== this.owner.config.versionOf(row)) {
      // Same object, new fields: whoever holds the data sees the change.
      Object.assign(this.data, row);
    } else {
      return false;
    }
    this.revision++;
    return true;
  }

  notify() {
    for (const listener of [...this.listeners]) listener();
  }
}

export class Collection<T extends Row = Row> {
  readonly refs = new Map<string, EntityRef<T>>();
  readonly pending = new Set<string>();
  batchScheduled = false;

  constructor(readonly config: CollectionConfig<T>) {}

  get(id: string): EntityRef<T> {
    let ref = this.refs.get(id);
    if (!ref) this.refs.set(id, (ref = new EntityRef(id, this)));
    return ref;
  }

  schedule(id: string) {
    if (this.refs.get(id)?.loaded) return;
    this.pending.add(id);
    if (this.batchScheduled) return;
    this.batchScheduled = true;
    queueMicrotask(() => void this.load().catch((error) => console.error("[store] load failed:", error)));
  }

  async load() {
    const ids = [...this.pending];
    this.pending.clear();
    this.batchScheduled = false;
    if (ids.length === 0) return;
    const rows = await this.config.loadByIds(ids);
    this.put(rows);
  }

  put(rows: Row | Row[]): T[] {
    const list = Array.isArray(rows) ? rows : [rows];
    const changed: EntityRef<T>[] = [];
    const held = list.map((row) => {
      const ref = this.get(String(row.id));
      if (ref.receive(this.config.toModel(row))) changed.push(ref);
      return ref.value as T;
    });
    // One update for the whole list: readers re-render once.
    for (const ref of changed) ref.notify();
    return held;
  }

  delete(id: string) {
    this.refs.delete(id);
  }

  clear() {
    this.refs.clear();
    this.pending.clear();
  }
}

export function tableCollection<T extends Row = Row>(table: string, loadByIds?: (ids: string[]) => Promise<Row[]>) {
  return new Collection<T>({
    toModel: (row) => row as T,
    loadByIds: loadByIds ?? ((ids) => getDb().selectByIds(table, ids)),
    versionOf: (model) => model.syncVersion,
  });
}

export interface ClientStore {
  contacts: Collection;
  collection<T extends Row = Row>(table: string): Collection<T>;
  clear(): void;
}

export function createStore(loadRows?: (table: string, ids: string[]) => Promise<Row[]>): ClientStore {
  const collections = new Map<string, Collection>();
  const collection = <T extends Row = Row>(table: string): Collection<T> => {
    let c = collections.get(table);
    if (!c) {
      c = tableCollection(table, loadRows ? (ids) => loadRows(table, ids) : undefined);
      collections.set(table, c);
    }
    return c as unknown as Collection<T>;
  };
  return {
    get contacts() {
      return collection("contacts");
    },
    collection,
    clear() {
      for (const c of collections.values()) c.clear();
    },
  };
}

let pageStore: ClientStore | null = null;
export function getStore(): ClientStore {
  return (pageStore ??= createStore());
}
