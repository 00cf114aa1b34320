import { beforeEach, describe, expect, it, vi } from "vitest";

const toastError = vi.fn();
vi.mock("sonner", () => ({ toast: { error: (...a: unknown[]) => toastError(...a), success: vi.fn() } }));

const { createAuthClient, toKebab } = await import("./auth-client");

function client(respond: () => Response | Promise<Response>) {
  const calls: { url: string; init: RequestInit }[] = [];
  const fetchImpl = (async (url: RequestInfo | URL, init?: RequestInit) => {
    calls.push({ url: String(url), init: init ?? {} });
    return respond();
  }) as typeof fetch;
  return { calls, auth: createAuthClient("127.0.0.1:4100/", fetchImpl) };
}

describe("authentication client", () => {
  beforeEach(() => toastError.mockReset());

  it.each([
    ["getSession", "get-session"],
    ["sendVerificationOtp", "send-verification-otp"],
    ["list", "list"],
  ])("%s is spelled %s", (name, kebab) => {
    expect(toKebab(name)).toBe(kebab);
  });

  it.each([
    ["a call without fields is a GET", (a: any) => a.getSession(), "GET", "/auth/get-session", undefined],
    [
      "query and fetch options alone stay a GET",
      (a: any) => a.listSessions({ query: { limit: 2 }, fetchOptions: {} }),
      "GET",
      "/auth/list-sessions?limit=2",
      undefined,
    ],
    [
      "fields make a POST",
      (a: any) => a.emailOtp.sendVerificationOtp({ email: "a@b.c", type: "sign-in" }),
      "POST",
      "/auth/email-otp/send-verification-otp",
      { email: "a@b.c", type: "sign-in" },
    ],
    [
      "nested names",
      (a: any) => a.organization.setActive({ organizationId: "w1" }),
      "POST",
      "/auth/organization/set-active",
      { organizationId: "w1" },
    ],
    ["sign-out posts without fields", (a: any) => a.signOut(), "POST", "/auth/sign-out", {}],
  ])("%s", async (_name, call, method, path, body) => {
    const { calls, auth } = client(() => new Response(null, { status: 200 }));
    await call(auth);
    const url = new URL(calls[0].url);
    expect(url.origin).toBe("http://127.0.0.1:4100");
    expect(url.pathname + url.search).toBe(path);
    expect(calls[0].init.method).toBe(method);
    expect(calls[0].init.credentials).toBe("include");
    expect(calls[0].init.body === undefined ? undefined : JSON.parse(String(calls[0].init.body))).toEqual(body);
  });

  it.each([
    ["an empty body is null", "", null],
    ["JSON is parsed", '{"user":{"id":"u"}}', { user: { id: "u" } }],
    ["JSON null is null", "null", null],
  ])("%s", async (_name, body, expected) => {
    const { auth } = client(() => new Response(body, { status: 200, headers: { "content-type": "application/json" } }));
    expect((await auth.getSession()).data).toEqual(expected);
  });

  it("a 429 shows the rate-limit toast with the support sentence and returns the error", async () => {
    const { auth } = client(() => new Response(JSON.stringify({ message: "Too many requests. " }), { status: 429 }));
    const result = await auth.emailOtp.sendVerificationOtp({ email: "a@b.c", type: "sign-in" });
    expect(result.error?.status).toBe(429);
    expect(toastError).toHaveBeenCalledTimes(1);
    expect(toastError.mock.calls[0][0]).toMatch(/^Too many requests\. Contact \S+@\S+ if you need any help\.$/);
  });

  it("other failures show nothing by themselves", async () => {
    const { auth } = client(() => new Response(JSON.stringify({ message: "Invalid code" }), { status: 400 }));
    const result = await auth.signIn.emailOtp({ email: "a@b.c", otp: "123456" });
    expect(result).toEqual({ data: null, error: expect.objectContaining({ status: 400, message: "Invalid code" }) });
    expect(toastError).not.toHaveBeenCalled();
  });
});
