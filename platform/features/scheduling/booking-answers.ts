// Answers to an appointment type's booking questions, held per question identifier: text for
// text-like questions, a boolean for yes/no and a list of option values for multi-select.
import { parsePhoneNumberFromString } from "libphonenumber-js";
import type { Question } from "./editor-model";

export type Answer = string | boolean | string[];
export type Answers = Record<string, Answer>;

/** Whether a required question counts as answered: text not blank, a list not empty, a yes/no ticked. */
export function isAnswered(question: Question, answer: Answer | undefined): boolean {
  if (question.inputType === "boolean") return answer === true;
  if (Array.isArray(answer)) return answer.length > 0;
  return typeof answer === "string" && answer.trim() !== "";
}

/** Whether every required question has an answer. */
export function requiredAnswered(questions: Question[], answers: Answers): boolean {
  return questions.filter((q) => q.required).every((q) => isAnswered(q, answers[q.identifier]));
}

/** The answers shown on the confirmation: text-like and select answers that are not empty. */
export function confirmationAnswers(questions: Question[], answers: Answers) {
  const shown: { label: string; value: string }[] = [];
  for (const q of questions) {
    const a = answers[q.identifier];
    if (q.inputType === "text" || q.inputType === "email" || q.inputType === "telephone") {
      if (typeof a !== "string" || !a.trim()) continue;
      const value = q.inputType === "telephone" ? (parsePhoneNumberFromString(a, "US")?.formatInternational() ?? a) : a;
      shown.push({ label: q.label, value });
    } else if (q.inputType === "single_select" || q.inputType === "multi_select") {
      const values = Array.isArray(a) ? a : typeof a === "string" && a ? [a] : [];
      if (values.length === 0) continue;
      shown.push({
        label: q.label,
        value: values.map((v) => q.options.find((o) => o.value === v)?.label ?? v).join(", "),
      });
    }
  }
  return shown;
}
