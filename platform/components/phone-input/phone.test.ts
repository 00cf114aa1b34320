import { describe, expect, it } from "vitest";
import { allCountries, digitsAfterEdit, filterCountries, formatAsTyped, storedPhoneValue, viewOfStored } from "./phone";

describe("what a typed number stores", () => {
  it.each([
    ["a complete US number is E.164", "2025550143", "US", "+12025550143"],
    ["an incomplete US number is calling code and digits", "202555", "US", "+1202555"],
    ["a complete UK number with its trunk zero is E.164", "02079460958", "GB", "+442079460958"],
    ["an incomplete UK number", "0207", "GB", "+440207"],
    ["the same digits mean another number in another country", "6135550143", "CA", "+16135550143"],
    ["nothing typed is empty", "", "FR", ""],
  ] as const)("%s", (_name, digits, country, stored) => {
    expect(storedPhoneValue(digits, country)).toBe(stored);
  });

  it("formats as the user types for the selected country", () => {
    expect(formatAsTyped("202555", "US")).toBe("(202) 555");
    expect(formatAsTyped("2025550143", "US")).toBe("(202) 555-0143");
    expect(formatAsTyped("02079460958", "GB")).toBe("020 7946 0958");
  });
});

describe("how a stored number shows", () => {
  it.each([
    ["a US number", "+12025550143", { country: "US", digits: "2025550143", text: "(202) 555-0143" }],
    ["a UK number selects the UK", "+442079460958", { country: "GB", digits: "2079460958", text: "020 7946 0958" }],
    ["an incomplete number keeps its country", "+440207", { country: "GB", digits: "0207" }],
    ["a number not valid anywhere (555) still shows", "+15550100100", { country: "US", digits: "5550100100" }],
    ["text that is no number stays as it is", "ask reception", { country: "US", text: "ask reception" }],
    ["nothing", null, { country: "US", digits: "", text: "" }],
  ])("%s", (_name, stored, view) => {
    expect(viewOfStored(stored)).toMatchObject(view);
  });
});

describe("editing the text box", () => {
  it.each([
    ["typing adds a digit", "(202) 555", "(202) 5551", 10, "2025551"],
    ["deleting a digit removes it", "(202) 555", "(202) 55", 8, "20255"],
    ["deleting the formatting before a digit removes that digit too", "(202) 555", "(202 555", 4, "20555"],
    ["deleting a digit in the middle", "(202) 555-0143", "(202) 55-0143", 8, "202550143"],
  ])("%s", (_name, before, after, caret, digits) => {
    expect(digitsAfterEdit(before, after, caret)).toBe(digits);
  });
});

describe("country list", () => {
  it("starts with the United States, then goes by name, each with flag and calling code", () => {
    const list = allCountries();
    expect(list[0]).toMatchObject({ code: "US", name: "United States", callingCode: "1", flag: "🇺🇸" });
    const names = list.slice(1).map((country) => country.name);
    expect(names).toEqual([...names].sort((a, b) => a.localeCompare(b, "en")));
    expect(list.length).toBeGreaterThan(200);
  });

  it.each([
    ["by name", "germ", ["DE"]],
    ["by ISO code", "gb", ["GB"]],
    ["by calling code with plus", "+44", ["GB", "GG", "IM", "JE"]],
    ["nothing", "zzzz", []],
  ])("filters %s", (_name, search, codes) => {
    expect(
      filterCountries(allCountries(), search)
        .map((country) => country.code)
        .sort(),
    ).toEqual([...codes].sort());
  });
});
