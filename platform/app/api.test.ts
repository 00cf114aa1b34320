import { describe, expect, it, vi } from "vitest";
import { buildQueryString, createServiceClient, normalizeBaseUrl, ServiceError } from "./api";
import { parseDateText, parseJsonWithDates } from "./dates";

function recordingFetch(response: () => Response | Promise<Response> = () => new Response(null, { status: 204 })) {
  const calls: { url: string; init: RequestInit }[] = [];
  const fetchImpl = vi.fn(async (url: RequestInfo | URL, init?: RequestInit) => {
    calls.push({ url: String(url), init: init ?? {} });
    return response();
  });
  return { calls, fetchImpl: fetchImpl as unknown as typeof fetch };
}

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json; charset=utf-8" } });
const text = (body: string, type = "text/plain") => new Response(body, { headers: { "content-type": type } });

describe("base URL", () => {
  it.each([
    ["localhost:4100/", "http://localhost:4100"],
    ["127.0.0.1:4100", "http://127.0.0.1:4100"],
    ["0.0.0.0:8080/", "http://0.0.0.0:8080"],
    ["api.tessarind.com", "https://api.tessarind.com"],
    ["https://api.tessarind.com/", "https://api.tessarind.com"],
    ["http://127.0.0.1:4100", "http://127.0.0.1:4100"],
  ])("%s becomes %s", (given, expected) => {
    expect(normalizeBaseUrl(given)).toBe(expected);
  });
});

describe("request building", () => {
  it.each([
    [
      "plain segments keep their spelling",
      (api: any) => api.notifications["unread-count"].get(),
      "/notifications/unread-count",
    ],
    [
      "camelCase segments stay camelCase",
      (api: any) => api.inboxes({ id: "inb_1" }).receivers.get(),
      "/inboxes/inb_1/receivers",
    ],
    [
      "an object's single value becomes the element",
      (api: any) => api.contacts({ contactId: "c_9" }).appointments.get(),
      "/contacts/c_9/appointments",
    ],
    ["an id cannot add path elements", (api: any) => api.contacts({ id: "../admin" }).get(), "/contacts/..%2Fadmin"],
  ])("%s", async (_name, call, path) => {
    const { calls, fetchImpl } = recordingFetch();
    await call(createServiceClient("http://svc", fetchImpl));
    expect(new URL(calls[0].url).pathname).toBe(path);
    expect(calls[0].init.credentials).toBe("include");
  });

  it("rejects a path object with more than one key", () => {
    const api = createServiceClient("http://svc", recordingFetch().fetchImpl);
    expect(() => (api as any).contacts({ a: 1, b: 2 })).toThrow(TypeError);
  });

  it.each([
    ["absent values are skipped", { a: null, b: undefined, c: 0 }, "?c=0"],
    ["an array repeats its key", { ids: ["a 1", "b&2"] }, "?ids=a%201&ids=b%262"],
    [
      "a date becomes ISO text",
      { from: new Date(Date.UTC(2026, 0, 2, 3, 4, 5)) },
      "?from=2026-01-02T03%3A04%3A05.000Z",
    ],
    ["an object becomes JSON text", { f: { x: 1 } }, "?f=%7B%22x%22%3A1%7D"],
    ["insertion order is kept", { z: 1, a: 2 }, "?z=1&a=2"],
    ["nothing to send gives no question mark", {}, ""],
  ])("query: %s", (_name, query, expected) => {
    expect(buildQueryString(query as Record<string, unknown>)).toBe(expected);
  });

  it("sends an array of ids and a date together as repeated keys and ISO text", async () => {
    const { calls, fetchImpl } = recordingFetch();
    const api = createServiceClient("http://svc", fetchImpl);
    await api.appointments.get({ query: { advisorIds: ["u1", "u2"], from: new Date("2026-03-01T10:00:00Z") } });
    const url = new URL(calls[0].url);
    expect(url.searchParams.getAll("advisorIds")).toEqual(["u1", "u2"]);
    expect(url.search).toContain("from=2026-03-01T10%3A00%3A00.000Z");
  });

  it.each([
    ["object body as JSON", { name: "A" }, "application/json", '{"name":"A"}'],
    ["text body as text/plain", "hello", "text/plain", "hello"],
    ["number body as text/plain", 42, "text/plain", "42"],
  ])("%s", async (_name, body, type, sent) => {
    const { calls, fetchImpl } = recordingFetch();
    await createServiceClient("http://svc", fetchImpl).notes.post(body);
    expect(new Headers(calls[0].init.headers).get("content-type")).toBe(type);
    expect(calls[0].init.body).toBe(sent);
    expect(calls[0].init.method).toBe("POST");
  });

  it("a content type in the options wins", async () => {
    const { calls, fetchImpl } = recordingFetch();
    await createServiceClient("http://svc", fetchImpl).notes.post(
      { a: 1 },
      { headers: { "content-type": "application/merge-patch+json" } },
    );
    expect(new Headers(calls[0].init.headers).get("content-type")).toBe("application/merge-patch+json");
  });

  it("a body with a file goes as multipart, one part per field", async () => {
    const { calls, fetchImpl } = recordingFetch();
    const file = new File(["a,b\n1,2"], "contacts.csv", { type: "text/csv" });
    await createServiceClient("http://svc", fetchImpl).imports.upload.post({
      file,
      name: "March",
      tags: ["x", "y"],
      mapping: [{ column: "a" }],
      options: { header: true },
    });
    const form = calls[0].init.body as FormData;
    expect(form).toBeInstanceOf(FormData);
    expect(new Headers(calls[0].init.headers).has("content-type")).toBe(false);
    expect((form.get("file") as File).name).toBe("contacts.csv");
    expect(form.get("name")).toBe("March");
    expect(form.getAll("tags")).toEqual(["x", "y"]);
    expect(form.get("mapping")).toBe('[{"column":"a"}]');
    expect(form.get("options")).toBe('{"header":true}');
  });

  it("passes the abort signal through", async () => {
    const { calls, fetchImpl } = recordingFetch();
    const controller = new AbortController();
    await createServiceClient("http://svc", fetchImpl).contacts.get({ fetch: { signal: controller.signal } });
    expect(calls[0].init.signal).toBe(controller.signal);
  });
});

describe("response parsing", () => {
  it.each([
    [
      "JSON with a timestamp field",
      json({ at: "2026-05-01T08:30:00Z", note: "seen 2026-05-01T08:30:00Z today" }),
      (d: any) => {
        expect(d.at).toBeInstanceOf(Date);
        expect(d.at.toISOString()).toBe("2026-05-01T08:30:00.000Z");
        expect(d.note).toBe("seen 2026-05-01T08:30:00Z today");
      },
    ],
    ["the digits 42", text("42"), (d: any) => expect(d).toBe(42)],
    ["the text true", text("true"), (d: any) => expect(d).toBe(true)],
    ["the text false", text("false"), (d: any) => expect(d).toBe(false)],
    ["an empty text stays text", text(""), (d: any) => expect(d).toBe("")],
    ["text that looks like JSON", text('{"a":[1]}'), (d: any) => expect(d).toEqual({ a: [1] })],
    ["text that is a date", text("2026-05-01T08:30:00+02:00"), (d: any) => expect(d).toBeInstanceOf(Date)],
    ["ordinary text", text("hello 42"), (d: any) => expect(d).toBe("hello 42")],
    [
      "bytes",
      new Response(new Uint8Array([1, 2, 3]), { headers: { "content-type": "application/octet-stream" } }),
      (d: any) => {
        expect(d).toBeInstanceOf(Uint8Array);
        expect([...d]).toEqual([1, 2, 3]);
      },
    ],
  ])("%s", async (_name, response, check) => {
    const { fetchImpl } = recordingFetch(() => response);
    const result = await createServiceClient("http://svc", fetchImpl).things.get();
    expect(result.error).toBeNull();
    check(result.data);
  });

  it("reads an event stream as events", async () => {
    const body = "event: progress\ndata: 1\n\ndata: a\ndata: b\n\n";
    const { fetchImpl } = recordingFetch(() => text(body, "text/event-stream"));
    const result = await createServiceClient("http://svc", fetchImpl).stream.get();
    const events = [];
    for await (const e of result.data as AsyncIterable<{ event?: string; data: string }>) events.push(e);
    expect(events).toEqual([{ event: "progress", data: "1" }, { data: "a\nb" }]);
  });

  it("a 404 with a JSON body gives null data and an error carrying status and body", async () => {
    const { fetchImpl } = recordingFetch(() => json({ message: "Contact not found" }, 404));
    const result = await createServiceClient("http://svc", fetchImpl).contacts({ id: "x" }).get();
    expect(result.data).toBeNull();
    expect(result.status).toBe(404);
    expect(result.error).toBeInstanceOf(ServiceError);
    expect(result.error?.status).toBe(404);
    expect(result.error?.value).toEqual({ message: "Contact not found" });
    expect(result.error?.message).toBe("Contact not found");
  });

  it("a text failure carries the text as its message", async () => {
    const { fetchImpl } = recordingFetch(() => new Response("Name is taken", { status: 409 }));
    const result = await createServiceClient("http://svc", fetchImpl).inboxes.post({ name: "A" });
    expect(result.error?.message).toBe("Name is taken");
  });

  it("a network failure resolves with 503 and the exception", async () => {
    const failure = new TypeError("Failed to fetch");
    const fetchImpl = (async () => {
      throw failure;
    }) as unknown as typeof fetch;
    const result = await createServiceClient("http://svc", fetchImpl).contacts.get();
    expect(result).toMatchObject({ data: null, status: 503 });
    expect(result.response).toBeUndefined();
    expect(result.error?.status).toBe(503);
    expect(result.error?.value).toBe(failure);
  });

  it("throwHttpError throws instead of returning", async () => {
    const { fetchImpl } = recordingFetch(() => json({ message: "nope" }, 403));
    await expect(
      createServiceClient("http://svc", fetchImpl).admin.users.get({ throwHttpError: true }),
    ).rejects.toMatchObject({ status: 403, value: { message: "nope" } });
  });
});

describe("reading without date conversion", () => {
  it.each([
    ["a JSON cell", json({ rawValue: "2024-01-05T10:00:00Z", n: 3 }), { rawValue: "2024-01-05T10:00:00Z", n: 3 }],
    ["a day/month/year cell", json({ rawValue: "05/01/2024" }), { rawValue: "05/01/2024" }],
    ["a text answer that is a date", text("2026-05-01T08:30:00+02:00"), "2026-05-01T08:30:00+02:00"],
    ["a text answer that is JSON", text('{"at":"2026-05-01T08:30:00Z"}'), { at: "2026-05-01T08:30:00Z" }],
  ])("%s keeps its text", async (_name, response, expected) => {
    const { fetchImpl } = recordingFetch(() => response);
    const result = await createServiceClient("http://svc", fetchImpl).imports.get({ parseDates: false });
    expect(result.data).toEqual(expected);
  });

  it("applies to writes and to the failure's body, and is not sent as a request option", async () => {
    const { calls, fetchImpl } = recordingFetch(() => json({ message: "Bad", at: "2026-05-01T08:30:00Z" }, 400));
    const result = await createServiceClient("http://svc", fetchImpl).imports.upload.post(
      { a: 1 },
      { parseDates: false },
    );
    expect(result.error?.value).toEqual({ message: "Bad", at: "2026-05-01T08:30:00Z" });
    expect(calls[0].init).not.toHaveProperty("parseDates");
  });
});

describe("idempotency keys", () => {
  const keyOf = (init: RequestInit) => new Headers(init.headers).get("idempotency-key");

  it("each POST carries a fresh key, other methods none, and a caller's key wins", async () => {
    const { calls, fetchImpl } = recordingFetch();
    const api = createServiceClient("http://svc", fetchImpl);
    await api.notes.post({ content: "a" });
    await api.notes.post({ content: "a" });
    await api.notes.post({ content: "a" }, { headers: { "Idempotency-Key": "mine" } });
    await api.notes({ id: "n1" }).patch({ content: "b" });
    await api.notes.get();
    const keys = calls.map((c) => keyOf(c.init));
    expect(keys[0]).toMatch(/^[0-9a-f-]{32,36}$/);
    expect(keys[1]).not.toBe(keys[0]);
    expect(keys.slice(2)).toEqual(["mine", null, null]);
  });

  it("a POST whose answer never came is sent once more with the same key", async () => {
    let attempt = 0;
    const { calls, fetchImpl } = recordingFetch(() => {
      if (attempt++ === 0) throw new TypeError("Failed to fetch");
      return json({ id: "kb_1" });
    });
    const result = await createServiceClient("http://svc", fetchImpl)["knowledge-base"].post({ title: "T" });
    expect(result.data).toEqual({ id: "kb_1" });
    expect(calls).toHaveLength(2);
    expect(keyOf(calls[1].init)).toBe(keyOf(calls[0].init));
  });

  it.each([
    ["a GET", (api: any) => api.contacts.get()],
    ["an aborted POST", (api: any) => api.notes.post({}, { fetch: { signal: AbortSignal.abort() } })],
  ])("%s is not sent again after a network failure", async (_name, call) => {
    const { calls, fetchImpl } = recordingFetch(() => {
      throw new TypeError("Failed to fetch");
    });
    const result = await call(createServiceClient("http://svc", fetchImpl));
    expect(result.status).toBe(503);
    expect(calls).toHaveLength(1);
  });
});

describe("date rule", () => {
  it.each([
    ["2026-05-01T08:30:00Z", true],
    ["2026-05-01T08:30Z", true],
    ["2026-05-01T08:30:00.123+02:00", true],
    ['"2026-05-01T08:30:00Z"', true],
    ["2026-05-01T08:30:00", false], // no zone: a wall time, not an instant
    ["2026-05-01", false],
    ["Fri May 01 2026 08:30:00 GMT+0200 (Central European Summer Time)", true],
    ["01/05/2026", true],
    ["2026/05/01 08:30", true],
    ["31/02/2026", false], // no such day
    ["2026-13-01T08:30:00Z", false],
    ["Meeting at 2026-05-01T08:30:00Z", false],
    ["12345678", false],
    ["inbox_01HZX", false],
  ])("%s → date: %s", (value, isDate) => {
    expect(parseDateText(value) !== null).toBe(isDate);
  });

  it("reads day/month/year as such, not month/day", () => {
    const date = parseDateText("03/04/2026")!;
    expect([date.getDate(), date.getMonth() + 1, date.getFullYear()]).toEqual([3, 4, 2026]);
  });

  it("converts nested values in JSON", () => {
    const parsed = parseJsonWithDates('{"items":[{"createdAt":"2026-01-01T00:00:00Z","name":"x"}]}') as {
      items: { createdAt: unknown; name: unknown }[];
    };
    expect(parsed.items[0].createdAt).toBeInstanceOf(Date);
    expect(parsed.items[0].name).toBe("x");
  });
});
