import { env } from "@/app/env";
import { normalizeBaseUrl } from "@/app/api";
import { buildContactSupportErrorMessage, toast } from "@/app/notify";

export interface SessionRecord {
  user: { id: string; name: string; email: string; image?: string | null; role?: string | null };
  session: { id: string; token: string; activeOrganizationId?: string | null };
}
export interface SessionListEntry {
  id: string;
  token: string;
  userAgent?: string | null;
  ipAddress?: string | null;
  createdAt: string | Date;
}
export interface Workspace {
  id: string;
  name: string;
  slug?: string;
}
export interface Member {
  id: string;
  role: string;
  organizationId?: string;
  userId?: string;
  createdAt?: string;
  user?: { id: string; email: string; name: string };
}

/** A member as the full organization lists it. */
export interface OrganizationMember {
  id: string;
  role: string;
  createdAt: Date | string;
  user: { id: string; email: string; name?: string | null };
}

export interface AuthError {
  status: number;
  message: string;
  statusText?: string;
}
export interface AuthResult<T> {
  data: T | null;
  error: AuthError | null;
}

type CallArg = { query?: Record<string, unknown>; fetchOptions?: RequestInit; [field: string]: unknown };
// eslint-disable-next-line @typescript-eslint/no-explicit-any -- response shapes are the caller's to declare
export type AuthCall = (<T = any>(arg?: CallArg) => Promise<AuthResult<T>>) & { [name: string]: AuthCall };

/** "getSession" → "get-session". */
export const toKebab = (name: string) => name.replace(/[A-Z]/g, (c) => "-" + c.toLowerCase());

/** GET unless the argument carries body fields; sign-out always posts. */
export function describeAuthCall(names: string[], arg: CallArg | undefined) {
  const path = "/" + names.map(toKebab).join("/");
  const { query, fetchOptions, ...fields } = arg ?? {};
  const hasBody = Object.keys(fields).length > 0;
  const method = hasBody || path === "/sign-out" ? "POST" : "GET";
  return { path, method, body: hasBody ? fields : method === "POST" ? {} : undefined, query, fetchOptions };
}

function parseLenient(text: string): unknown {
  if (text.trim() === "") return null;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

export function createAuthClient(apiUrl: string, fetchImpl: typeof fetch = (...a) => fetch(...a)): AuthCall {
  const base = normalizeBaseUrl(apiUrl) + "/auth";
  const perform = async (names: string[], arg?: CallArg): Promise<AuthResult<unknown>> => {
    const { path, method, body, query, fetchOptions } = describeAuthCall(names, arg);
    const search = new URLSearchParams();
    for (const [k, v] of Object.entries(query ?? {})) if (v !== undefined && v !== null) search.append(k, String(v));
    const qs = search.toString();
    let response: Response;
    try {
      response = await fetchImpl(base + path + (qs ? "?" + qs : ""), {
        ...fetchOptions,
        method,
        credentials: "include",
        headers: body !== undefined ? { "content-type": "application/json" } : undefined,
        body: body !== undefined ? JSON.stringify(body) : undefined,
      });
    } catch (cause) {
      return { data: null, error: { status: 503, message: cause instanceof Error ? cause.message : "Network error" } };
    }
    const payload = parseLenient(await response.text().catch(() => ""));
    if (!response.ok) {
      const p = payload as { message?: unknown; error?: unknown } | string | null;
      const message =
        typeof p === "string"
          ? p
          : typeof p?.message === "string"
            ? p.message
            : typeof p?.error === "string"
              ? p.error
              : response.statusText;
      if (response.status === 429) toast.error(buildContactSupportErrorMessage(message || "Too many requests"));
      return { data: null, error: { status: response.status, message, statusText: response.statusText } };
    }
    return { data: payload, error: null };
  };
  const chain = (names: string[]): AuthCall =>
    new Proxy(function () {} as unknown as AuthCall, {
      get(_t, prop) {
        if (typeof prop !== "string" || prop === "then") return undefined;
        return chain([...names, prop]);
      },
      apply(_t, _this, args) {
        return perform(names, args[0] as CallArg | undefined);
      },
    });
  return chain([]);
}

export const authClient = createAuthClient(env.PUBLIC_API_URL);
