// The two preference documents as the cache holds them, and how a change is
// written into each before the service confirms it.

export type PreferenceMode = "effective" | "workspaceDefaults";

export type PreferenceValues = Record<string, unknown>;

/** The workspace defaults arrive as a document whose `data` holds the keys. */
export interface PreferenceDocument {
  id?: string;
  data?: PreferenceValues | null;
  [field: string]: unknown;
}

export function preferenceValues(mode: PreferenceMode, cached: unknown): PreferenceValues {
  if (!cached || typeof cached !== "object") return {};
  if (mode === "effective") return cached as PreferenceValues;
  const data = (cached as PreferenceDocument).data;
  return data && typeof data === "object" ? data : {};
}

export function withChanges(mode: PreferenceMode, cached: unknown, changes: PreferenceValues): unknown {
  if (mode === "effective") return { ...preferenceValues(mode, cached), ...changes };
  const document = cached && typeof cached === "object" ? (cached as PreferenceDocument) : {};
  return { ...document, data: { ...preferenceValues(mode, cached), ...changes } };
}

/** The stored value, or the fallback when the key is absent or null. */
export function readPreference<T>(values: PreferenceValues, key: string, fallback: T): T {
  const value = values[key];
  return value === undefined || value === null ? fallback : (value as T);
}
