import { env } from "./env";
import { parseDateText, parseJsonWithDates } from "./dates";

export type HttpMethod = "get" | "post" | "put" | "patch" | "delete";
const METHODS = new Set<string>(["get", "post", "put", "patch", "delete"]);

export interface RequestOptions {
  query?: Record<string, unknown>;
  headers?: Record<string, string>;
  /** Extra request options; the query cache passes its abort signal here. */
  fetch?: RequestInit;
  throwHttpError?: boolean;
  /**
   * False reads the answer with its text as sent: no date conversion. For answers that carry
   * what a user wrote (cells of an uploaded file), where "2024-01-05" must stay that text.
   */
  parseDates?: boolean;
}

export class ServiceError extends Error {
  readonly status: number;
  readonly value: unknown;
  constructor(status: number, value: unknown) {
    super(messageOf(value));
    this.name = "ServiceError";
    this.status = status;
    this.value = value;
  }
}

function messageOf(value: unknown): string {
  if (typeof value === "string") return value;
  if (value instanceof Error) return value.message;
  if (value && typeof value === "object") {
    const v = value as Record<string, unknown>;
    if (typeof v.message === "string") return v.message;
    if (typeof v.error === "string") return v.error;
    try {
      return JSON.stringify(value);
    } catch {
      return "Request failed";
    }
  }
  return value == null ? "" : String(value);
}

export interface ServiceResult<T = unknown> {
  data: T | null;
  error: ServiceError | null;
  response?: Response;
  status: number;
  headers: Headers;
}

/** API base URL as configured, with a scheme and without a trailing slash. */
export function normalizeBaseUrl(url: string): string {
  let base = url.trim();
  if (!base.includes("://")) {
    const local = ["localhost", "127.0.0.1", "0.0.0.0"].some((h) => base.includes(h));
    base = (local ? "http://" : "https://") + base;
  }
  return base.endsWith("/") ? base.slice(0, -1) : base;
}

export function buildQueryString(query: Record<string, unknown> | undefined): string {
  if (!query) return "";
  const pairs: string[] = [];
  const add = (key: string, value: unknown) => {
    if (value === null || value === undefined) return;
    let text: string;
    if (value instanceof Date) text = value.toISOString();
    else if (typeof value === "object") text = JSON.stringify(value);
    else text = String(value);
    pairs.push(`${encodeURIComponent(key)}=${encodeURIComponent(text)}`);
  };
  for (const [key, value] of Object.entries(query)) {
    if (Array.isArray(value)) value.forEach((item) => add(key, item));
    else add(key, value);
  }
  return pairs.length ? `?${pairs.join("&")}` : "";
}

const isFile = (v: unknown): v is Blob => typeof Blob !== "undefined" && v instanceof Blob;

/** Request body and the content type it implies (null: let the browser set it). */
export function encodeBody(body: unknown): { body: BodyInit | undefined; contentType: string | null } {
  if (body === undefined || body === null) return { body: undefined, contentType: null };
  if (typeof body === "object" && !isFile(body) && !(body instanceof FormData)) {
    const fields = Object.entries(body as Record<string, unknown>);
    const hasFile = fields.some(([, v]) => isFile(v) || (Array.isArray(v) && v.some(isFile)));
    if (hasFile) {
      const form = new FormData();
      for (const [key, value] of fields) {
        if (value === undefined || value === null) continue;
        if (isFile(value)) form.append(key, value);
        else if (Array.isArray(value)) {
          const nested = value.some((item) => item !== null && typeof item === "object" && !isFile(item));
          if (nested) form.append(key, JSON.stringify(value));
          else value.forEach((item) => form.append(key, isFile(item) ? item : String(item)));
        } else if (typeof value === "object") form.append(key, JSON.stringify(value));
        else form.append(key, String(value));
      }
      return { body: form, contentType: null };
    }
    return { body: JSON.stringify(body), contentType: "application/json" };
  }
  if (isFile(body) || body instanceof FormData) return { body: body as BodyInit, contentType: null };
  return { body: String(body), contentType: "text/plain" };
}

/** Reads a plain-text body the way the service means it: numbers, booleans, dates and JSON. */
export function interpretText(text: string, parseDates = true): unknown {
  const trimmed = text.trim();
  if (trimmed !== "" && /^-?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?$/i.test(trimmed)) return Number(trimmed);
  if (trimmed === "true") return true;
  if (trimmed === "false") return false;
  const date = parseDates ? parseDateText(trimmed) : null;
  if (date) return date;
  if ((trimmed.startsWith("{") && trimmed.endsWith("}")) || (trimmed.startsWith("[") && trimmed.endsWith("]"))) {
    try {
      return parseDates ? parseJsonWithDates(trimmed) : JSON.parse(trimmed);
    } catch {
      return text;
    }
  }
  return text;
}

export interface ServerSentEvent {
  event?: string;
  data: string;
  id?: string;
}

async function* readEventStream(body: ReadableStream<Uint8Array>): AsyncGenerator<ServerSentEvent> {
  const reader = body
    .pipeThrough(new TextDecoderStream() as unknown as TransformStream<Uint8Array, string>)
    .getReader();
  let buffer = "";
  for (;;) {
    const { value, done } = await reader.read();
    if (value) buffer += value;
    let split: number;
    while ((split = buffer.search(/\r?\n\r?\n/)) >= 0) {
      const block = buffer.slice(0, split);
      buffer = buffer.slice(split).replace(/^\r?\n\r?\n/, "");
      const event: ServerSentEvent = { data: "" };
      const data: string[] = [];
      for (const line of block.split(/\r?\n/)) {
        const colon = line.indexOf(":");
        if (colon === 0) continue;
        const field = colon < 0 ? line : line.slice(0, colon);
        const val = colon < 0 ? "" : line.slice(colon + 1).replace(/^ /, "");
        if (field === "data") data.push(val);
        else if (field === "event") event.event = val;
        else if (field === "id") event.id = val;
      }
      event.data = data.join("\n");
      yield event;
    }
    if (done) return;
  }
}

export async function parseResponseBody(response: Response, parseDates = true): Promise<unknown> {
  const type = (response.headers.get("content-type") ?? "").toLowerCase();
  if (type.includes("application/json")) {
    const text = await response.text();
    if (text.trim() === "") return null;
    return parseDates ? parseJsonWithDates(text) : JSON.parse(text);
  }
  if (type.includes("application/octet-stream")) return new Uint8Array(await response.arrayBuffer());
  if (type.includes("multipart/form-data")) {
    return Object.fromEntries((await response.formData()).entries());
  }
  if (type.includes("text/event-stream")) return response.body ? readEventStream(response.body) : null;
  return interpretText(await response.text(), parseDates);
}

/** How long a write waits before its one automatic retry after a network failure. */
export const WRITE_RETRY_DELAY_MS = 500;

const isAbort = (cause: unknown) => cause instanceof DOMException && cause.name === "AbortError";

/** A fresh key for one write; randomUUID needs a secure context, random values do not. */
export function newIdempotencyKey(): string {
  if (typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

export async function sendRequest<T = unknown>(
  baseUrl: string,
  method: HttpMethod,
  path: string,
  body: unknown,
  options: RequestOptions = {},
  fetchImpl: typeof fetch = (...a) => fetch(...a),
): Promise<ServiceResult<T>> {
  const headers = new Headers();
  let encoded: ReturnType<typeof encodeBody> = { body: undefined, contentType: null };
  if (method !== "get") encoded = encodeBody(body);
  if (encoded.contentType) headers.set("content-type", encoded.contentType);
  for (const [k, v] of Object.entries(options.headers ?? {})) headers.set(k, v);
  if (encoded.body instanceof FormData && headers.get("content-type")?.startsWith("multipart/")) {
    // A hand-written multipart type has no boundary; the browser must write its own.
    headers.delete("content-type");
  }
  // Each POST is one user action with a key of its own (a caller may pass the
  // key it used before): the service answers a repeat of the key with its first
  // answer, so the retry below cannot do the work twice.
  if (method === "post" && !headers.has("idempotency-key")) headers.set("idempotency-key", newIdempotencyKey());
  const url = baseUrl + path + buildQueryString(options.query);
  const init: RequestInit = {
    ...options.fetch,
    method: method.toUpperCase(),
    headers,
    body: encoded.body,
    credentials: "include",
  };
  let response: Response;
  try {
    try {
      response = await fetchImpl(url, init);
    } catch (cause) {
      // The answer may have been lost after the service did the work; only a
      // keyed write can safely be sent again.
      if (method !== "post" || isAbort(cause) || init.signal?.aborted) throw cause;
      await new Promise((resolve) => setTimeout(resolve, WRITE_RETRY_DELAY_MS));
      response = await fetchImpl(url, init);
    }
  } catch (cause) {
    const error = new ServiceError(503, cause);
    if (options.throwHttpError) throw error;
    return { data: null, error, status: 503, headers: new Headers() };
  }
  let parsed: unknown;
  try {
    parsed = await parseResponseBody(response, options.parseDates ?? true);
  } catch (cause) {
    parsed = response.ok ? null : cause;
  }
  if (response.status < 200 || response.status >= 300) {
    const error = new ServiceError(response.status, parsed);
    if (options.throwHttpError) throw error;
    return { data: null, error, response, status: response.status, headers: response.headers };
  }
  return { data: parsed as T, error: null, response, status: response.status, headers: response.headers };
}

// Response shapes are the caller's to declare; `any` keeps untyped calls usable.
/* eslint-disable @typescript-eslint/no-explicit-any */
type Caller = {
  (params: Record<string, string | number>): Caller;
  get<T = any>(options?: RequestOptions): Promise<ServiceResult<T>>;
  post<T = any>(body?: unknown, options?: RequestOptions): Promise<ServiceResult<T>>;
  put<T = any>(body?: unknown, options?: RequestOptions): Promise<ServiceResult<T>>;
  patch<T = any>(body?: unknown, options?: RequestOptions): Promise<ServiceResult<T>>;
  delete<T = any>(body?: unknown, options?: RequestOptions): Promise<ServiceResult<T>>;
} & { [segment: string]: Caller };
/* eslint-enable @typescript-eslint/no-explicit-any */

/**
 * The service client: `api.contacts({ id }).appointments.get()` requests
 * GET /contacts/<id>/appointments. Values inserted from objects are percent-encoded so
 * that an id can never add path elements of its own.
 */
export function createServiceClient(baseUrl: string, fetchImpl?: typeof fetch): Caller {
  const base = normalizeBaseUrl(baseUrl);
  const chain = (elements: string[]): Caller =>
    new Proxy(function () {} as unknown as Caller, {
      get(_target, prop) {
        if (typeof prop !== "string" || prop === "then") return undefined;
        if (METHODS.has(prop)) {
          return (...args: unknown[]) => {
            const path = "/" + elements.join("/");
            if (prop === "get") return sendRequest(base, "get", path, undefined, args[0] as RequestOptions, fetchImpl);
            return sendRequest(base, prop as HttpMethod, path, args[0], args[1] as RequestOptions, fetchImpl);
          };
        }
        return chain([...elements, prop]);
      },
      apply(_target, _this, args) {
        const param = args[0];
        const keys = param && typeof param === "object" ? Object.keys(param) : [];
        if (keys.length !== 1) throw new TypeError("A path parameter is an object with exactly one key");
        return chain([...elements, encodeURIComponent(String((param as Record<string, unknown>)[keys[0]]))]);
      },
    });
  return chain([]);
}

export const api = createServiceClient(env.PUBLIC_API_URL);
