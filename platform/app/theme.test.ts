import { describe, expect, it } from "vitest";
import { readStoredTheme, toggledTheme, type Theme } from "./theme";

const storage = (value: string | null) => ({ getItem: () => value });

describe("theme", () => {
  it.each<[string | null, Theme]>([
    [null, "dark"],
    ['"light"', "light"],
    ['"system"', "system"],
    ["light", "dark"], // not JSON text
    ['"sepia"', "dark"],
  ])("stored %j reads as %s", (stored, theme) => {
    expect(readStoredTheme(storage(stored))).toBe(theme);
  });

  it.each<[Theme, Theme]>([
    ["dark", "light"],
    ["light", "dark"],
    ["system", "dark"],
  ])("mod+J from %s gives %s", (from, to) => {
    expect(toggledTheme(from)).toBe(to);
  });
});
