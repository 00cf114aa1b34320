// What the local store needs from the application frame: its settings, the service client
// and the query cache. Kept in one place so the store's modules share the frame's instances.
import { QueryClient } from "@tanstack/react-query";

export interface ServiceResult<T = unknown> {
  data: T | null;
  error: (Error & { status: number; value?: unknown }) | null;
  status: number;
}

interface StoreSettings {
  PUBLIC_API_URL: string;
  PUBLIC_ENABLE_SYNC: boolean;
  PUBLIC_DESKTOP_RUNTIME: boolean;
  PUBLIC_PUSHER_HOST?: string;
  PUBLIC_PUSHER_KEY?: string;
  PUBLIC_PUSHER_PORT: number;
}

declare const __TESSARIND_SETTINGS__: Record<string, string | undefined> | undefined;

const raw: Record<string, string | undefined> =
  typeof __TESSARIND_SETTINGS__ === "undefined" ? {} : __TESSARIND_SETTINGS__;
const given = (v: string | undefined) => (v === "" ? undefined : v);
const flag = (v: string | undefined) => v === "true" || v === "1";

export const settings: StoreSettings = {
  PUBLIC_API_URL: given(raw.PUBLIC_API_URL) ?? "",
  PUBLIC_ENABLE_SYNC: flag(raw.PUBLIC_ENABLE_SYNC),
  PUBLIC_DESKTOP_RUNTIME: flag(raw.PUBLIC_DESKTOP_RUNTIME),
  PUBLIC_PUSHER_HOST: given(raw.PUBLIC_PUSHER_HOST),
  PUBLIC_PUSHER_KEY: given(raw.PUBLIC_PUSHER_KEY),
  PUBLIC_PUSHER_PORT: Number(given(raw.PUBLIC_PUSHER_PORT) ?? "443"),
};

class RequestError extends Error {
  constructor(
    readonly status: number,
    readonly value: unknown,
  ) {
    super(typeof value === "string" ? value : value instanceof Error ? value.message : JSON.stringify(value));
  }
}

function baseUrl() {
  let base = settings.PUBLIC_API_URL.trim();
  if (!base.includes("://")) {
    base = (["localhost", "127.0.0.1", "0.0.0.0"].some((h) => base.includes(h)) ? "http://" : "https://") + base;
  }
  return base.endsWith("/") ? base.slice(0, -1) : base;
}

export async function serviceRequest<T>(
  method: "GET" | "POST",
  path: string,
  { query, body, signal }: { query?: Record<string, string | number>; body?: unknown; signal?: AbortSignal } = {},
): Promise<ServiceResult<T>> {
  const qs = query
    ? "?" + Object.entries(query).map(([k, v]) => `${encodeURIComponent(k)}=${encodeURIComponent(String(v))}`).join("&")
    : "";
  let response: Response;
  try {
    response = await fetch(baseUrl() + path + qs, {
      method,
      credentials: "include",
      signal,
      headers: body === undefined ? undefined : { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  } catch (cause) {
    return { data: null, error: new RequestError(503, cause), status: 503 };
  }
  const text = await response.text().catch(() => "");
  let parsed: unknown = text;
  if ((response.headers.get("content-type") ?? "").includes("application/json")) {
    try {
      parsed = text.trim() === "" ? null : JSON.parse(text);
    } catch {
      parsed = text;
    }
  }
  if (!response.ok) return { data: null, error: new RequestError(response.status, parsed), status: response.status };
  return { data: (parsed === "" ? null : parsed) as T, error: null, status: response.status };
}

export const syncQueryClient = new QueryClient();
