import { afterEach, describe, expect, it, vi } from "vitest";
import { createSettings } from "./env";

const base = { PUBLIC_API_URL: "http://127.0.0.1:4100" };

describe("runtime settings", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ["port given as text", { PUBLIC_PUSHER_PORT: "8443" }, "PUBLIC_PUSHER_PORT", 8443],
    ["empty port is absent", { PUBLIC_PUSHER_PORT: "" }, "PUBLIC_PUSHER_PORT", 443],
    ["missing port", {}, "PUBLIC_PUSHER_PORT", 443],
    ["sync 1", { PUBLIC_ENABLE_SYNC: "1" }, "PUBLIC_ENABLE_SYNC", true],
    ["sync true", { PUBLIC_ENABLE_SYNC: "true" }, "PUBLIC_ENABLE_SYNC", true],
    ["sync yes", { PUBLIC_ENABLE_SYNC: "yes" }, "PUBLIC_ENABLE_SYNC", false],
    ["sync absent", {}, "PUBLIC_ENABLE_SYNC", false],
    ["desktop runtime empty", { PUBLIC_DESKTOP_RUNTIME: "" }, "PUBLIC_DESKTOP_RUNTIME", false],
    ["scheme default", {}, "PUBLIC_DESKTOP_APP_SCHEME", "tessarind"],
    ["empty booking URL is absent", { PUBLIC_BOOKING_URL: "" }, "PUBLIC_BOOKING_URL", undefined],
  ])("%s", (_name, extra, key, expected) => {
    const settings = createSettings({ ...base, ...extra }) as unknown as Record<string, unknown>;
    expect(settings[key]).toBe(expected);
  });

  it.each([
    ["missing API URL", {}],
    ["empty API URL", { PUBLIC_API_URL: "" }],
    ["non-numeric port", { ...base, PUBLIC_PUSHER_PORT: "https" }],
  ])("stops loading on %s", (_name, source) => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => createSettings(source)).toThrow("Invalid environment variables");
    expect(log.mock.calls[0][0]).toBe("❌ Invalid environment variables:");
  });

  it("refuses keys that are not public", () => {
    const settings = createSettings(base) as unknown as Record<string, unknown>;
    expect(() => settings.DATABASE_URL).toThrow(
      "❌ Attempted to access a server-side environment variable on the client",
    );
  });

  it("does not expose values outside the schema, such as the build identifier", () => {
    const settings = createSettings({ ...base, PUBLIC_BUILD_ID: "abc123" }) as unknown as Record<string, unknown>;
    expect(settings.PUBLIC_BUILD_ID).toBeUndefined();
  });
});
