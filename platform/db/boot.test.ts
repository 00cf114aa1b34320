import { afterEach, describe, expect, it } from "vitest";
import { expectSession, forgetSession, rememberedWorkspace, rememberWorkspace, sessionLikely } from "./boot";

describe("the hints that start the store early", () => {
  afterEach(() => localStorage.clear());

  it("expects a session after a sign-in or an opened store, and none after a sign-out", () => {
    expect(sessionLikely()).toBe(false);
    expectSession();
    expect(sessionLikely()).toBe(true);
    expect(rememberedWorkspace()).toBeNull();

    rememberWorkspace("ws-1");
    expect(rememberedWorkspace()).toBe("ws-1");

    forgetSession();
    expect(sessionLikely()).toBe(false);
    expect(rememberedWorkspace()).toBeNull();
  });

  it("treats storage that refuses access as no hint", () => {
    const original = Object.getOwnPropertyDescriptor(globalThis, "localStorage")!;
    Object.defineProperty(globalThis, "localStorage", {
      configurable: true,
      get() {
        throw new DOMException("denied", "SecurityError");
      },
    });
    try {
      expect(() => rememberWorkspace("ws-1")).not.toThrow();
      expect(sessionLikely()).toBe(false);
      expect(rememberedWorkspace()).toBeNull();
    } finally {
      Object.defineProperty(globalThis, "localStorage", original);
    }
  });
});
