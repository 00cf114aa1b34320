import { describe, expect, it } from "vitest";
import type { Question } from "@/features/scheduling/editor-model";
import { answersToSend, emptyVisitor, validateBooking, type VisitorDetails } from "./booking-form";

const question = (over: Partial<Question>): Question => ({
  enabled: true,
  facetDefinitionId: null,
  identifier: "q",
  inputType: "text",
  label: "Q",
  options: [],
  placeholder: null,
  required: false,
  ...over,
});
const questions = [
  question({ identifier: "model", required: true }),
  question({ identifier: "consent", inputType: "boolean", required: true }),
  question({ identifier: "colours", inputType: "multi_select" }),
];
const ada: VisitorDetails = { firstName: "Ada", lastName: "Byron", email: "ada@example.com", phoneNumber: "" };

describe("booking form", () => {
  type Case = [name: string, details: VisitorDetails, expected: Record<string, string>];
  it.each<Case>([
    ["a complete form has no messages", ada, {}],
    [
      "blank names and e-mail",
      { ...emptyVisitor, firstName: "  " },
      { firstName: "Enter your first name.", lastName: "Enter your last name.", email: "Enter a valid email address." },
    ],
    ["a malformed e-mail", { ...ada, email: "ada@" }, { email: "Enter a valid email address." }],
    ["an e-mail with spaces around it", { ...ada, email: " ada@example.com " }, {}],
    ["a valid phone number", { ...ada, phoneNumber: "+14165550143" }, {}],
    [
      "a number that cannot be dialled",
      { ...ada, phoneNumber: "+1555" },
      { phoneNumber: "Enter a valid phone number, or leave it empty." },
    ],
  ])("%s", (_name, details, expected) => {
    const answers = { model: "Trek", consent: true };
    const { answers: answerErrors, ...fieldErrors } = validateBooking(details, questions, answers);
    expect(fieldErrors).toEqual(expected);
    expect(answerErrors).toBeUndefined();
  });

  it("asks for every required question that is unanswered, and sends only what was answered", () => {
    const answers = { model: "   ", consent: false, colours: [], extra: "not asked" };
    expect(validateBooking(ada, questions, answers).answers).toEqual({
      model: "Answer this question.",
      consent: "Answer this question.",
    });
    expect(answersToSend(questions, { model: " Trek ", consent: false, colours: [], extra: "x" })).toEqual({
      model: "Trek",
      consent: false,
    });
  });
});
