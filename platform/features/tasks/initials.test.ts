import { describe, expect, it } from "vitest";
import {
  taskDetailInitials,
  taskDetailName,
  taskListInitials,
  upNextInitials,
  upNextName,
  type TaskPerson,
} from "./initials";

type Case = { person: TaskPerson | null; detail: [string, string]; list: string; upNext: [string, string] };

// One person, three rules: the table shows where they part.
const cases: Case[] = [
  {
    person: { displayName: "ada lovelace king", email: "ada@example.com" },
    detail: ["ada lovelace king", "AL"],
    list: "al",
    upNext: ["ada lovelace king", "AL"],
  },
  {
    person: { displayName: "Grace", email: "g@example.com" },
    detail: ["Grace", "GR"],
    list: "G",
    upNext: ["Grace", "G"],
  },
  {
    person: { displayName: "  Alan   Turing ", email: "alan@example.com" },
    detail: ["Alan   Turing", "AT"],
    list: "AT",
    upNext: ["Alan   Turing", "AT"],
  },
  {
    person: { displayName: null, user: { name: "Linus Torvalds" }, email: "linus@example.com" },
    detail: ["Linus Torvalds", "LT"],
    list: "l",
    upNext: ["linus@example.com", ""],
  },
  {
    person: { displayName: "", email: "margaret@example.com" },
    detail: ["margaret@example.com", "MA"],
    list: "m",
    upNext: ["margaret@example.com", ""],
  },
  { person: { displayName: null, email: null }, detail: ["Unknown", "??"], list: "", upNext: ["", ""] },
  { person: null, detail: ["Unknown", "??"], list: "", upNext: ["", ""] },
];

describe("a task's people on each screen", () => {
  it.each(cases)("$person.displayName / $person.email", ({ person, detail, list, upNext }) => {
    expect([taskDetailName(person), taskDetailInitials(person)]).toEqual(detail);
    expect(taskListInitials(person)).toBe(list);
    expect([upNextName(person), upNextInitials(person)]).toEqual(upNext);
  });
});
