import { describe, expect, it } from "vitest";
import { buildContactSupportErrorMessage, failureMessage } from "./notify";

describe("failure texts", () => {
  it.each([
    [
      "Failed to send verification code, please try again.",
      "Failed to send verification code, please try again. Contact help@x.io if you need any help.",
    ],
    ["  Slow down  ", "Slow down. Contact help@x.io if you need any help."],
    // Only one full stop goes: the message keeps its own ellipsis-like ending.
    ["Wait..", "Wait.. Contact help@x.io if you need any help."],
  ])("%j", (message, expected) => {
    expect(buildContactSupportErrorMessage(message, "help@x.io")).toBe(expected);
  });

  it.each([
    [new Error("Inbox name taken"), "Inbox name taken"],
    [new Error(""), "Something went wrong."],
    [{ message: "From an object" }, "From an object"],
    [{ message: 42 }, "Something went wrong."],
    ["a bare string", "Something went wrong."],
    [null, "Something went wrong."],
  ])("%j shows %j", (error, text) => {
    expect(failureMessage(error)).toBe(text);
  });
});
