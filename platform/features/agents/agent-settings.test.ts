import { describe, expect, it } from "vitest";
import { agentNameChange, agentPromptValue, languagesLabel, toggleEntry, toggleLanguage } from "./agent-settings";

describe("agent languages", () => {
  type Case = [name: string, languages: string[], language: string, on: boolean, expected: string[]];
  const cases: Case[] = [
    ["ticking appends", ["English"], "French", true, ["English", "French"]],
    ["unticking French leaves English alone", ["English", "French"], "French", false, ["English"]],
    ["English cannot be unticked", ["English", "German"], "English", false, ["English", "German"]],
    ["English missing from storage is put first", ["French"], "German", true, ["English", "French", "German"]],
    ["unticking the last other language keeps English", ["French"], "French", false, ["English"]],
    ["nothing stored yet", [], "Hindi", true, ["English", "Hindi"]],
    ["English kept where it stands", ["French", "English"], "Dutch", true, ["French", "English", "Dutch"]],
    ["ticking one already there adds no copy", ["English", "Korean"], "Korean", true, ["English", "Korean"]],
  ];
  it.each(cases)("%s", (_name, languages, language, on, expected) => {
    expect(toggleLanguage(languages, language, on)).toEqual(expected);
  });

  it.each([
    [[], "English"],
    [["English"], "English"],
    [["English", "French", "German"], "English + 2 more"],
    [["Spanish", "English"], "Spanish + 1 more"],
  ])("the button for %j reads %s", (languages, label) => {
    expect(languagesLabel(languages)).toBe(label);
  });
});

describe("jobs and appointment types", () => {
  it("switching appends at the end and removes without touching the others", () => {
    expect(toggleEntry(["handoff"], "booking", true)).toEqual(["handoff", "booking"]);
    expect(toggleEntry(["searchContext", "handoff", "booking"], "handoff", false)).toEqual([
      "searchContext",
      "booking",
    ]);
    expect(toggleEntry(["booking"], "booking", true)).toEqual(["booking"]);
  });
});

describe("texts the agent settings save", () => {
  it.each([
    ["  Nova  ", "Luna", "Nova"],
    ["Luna", "Luna", null],
    ["  Luna ", "Luna", null],
    ["   ", "Luna", ""],
  ])("agent name %j over stored %j saves %j", (typed, stored, expected) => {
    expect(agentNameChange(typed, stored)).toBe(expected);
  });

  it.each([
    ["  Book follow-ups.  ", "Book follow-ups."],
    [" \n\t ", null],
    ["", null],
    [null, null],
  ])("instructions %j are sent as %j", (text, expected) => {
    expect(agentPromptValue(text)).toBe(expected);
  });
});
