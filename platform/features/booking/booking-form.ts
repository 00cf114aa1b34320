// What a visitor gives about themselves when booking, and the messages for what is missing.
import { isValidPhoneNumber } from "libphonenumber-js";
import { z } from "zod";
import { isAnswered, type Answers } from "@/features/scheduling/booking-answers";
import type { Question } from "@/features/scheduling/editor-model";

export interface VisitorDetails {
  firstName: string;
  lastName: string;
  email: string;
  /** E.164 from the phone input, or "" when left out. */
  phoneNumber: string;
}

export const emptyVisitor: VisitorDetails = { firstName: "", lastName: "", email: "", phoneNumber: "" };

const visitorSchema = z.object({
  firstName: z.string().trim().min(1, "Enter your first name.").max(100, "Use at most 100 characters."),
  lastName: z.string().trim().min(1, "Enter your last name.").max(100, "Use at most 100 characters."),
  email: z.string().trim().pipe(z.email("Enter a valid email address.")),
  phoneNumber: z
    .string()
    .refine((v) => v === "" || isValidPhoneNumber(v), "Enter a valid phone number, or leave it empty."),
});

export type FormErrors = Partial<Record<keyof VisitorDetails, string>> & { answers?: Record<string, string> };

/** The messages to show, keyed by field and by question identifier; empty when the form can be sent. */
export function validateBooking(details: VisitorDetails, questions: Question[], answers: Answers): FormErrors {
  const errors: FormErrors = {};
  const parsed = visitorSchema.safeParse(details);
  if (!parsed.success)
    for (const issue of parsed.error.issues) {
      const field = issue.path[0] as keyof VisitorDetails;
      errors[field] ??= issue.message;
    }
  for (const q of questions)
    if (q.required && !isAnswered(q, answers[q.identifier]))
      (errors.answers ??= {})[q.identifier] = "Answer this question.";
  return errors;
}

export const hasErrors = (errors: FormErrors) => Object.keys(errors).length > 0;

/** The answers worth sending: those given to the type's questions, text trimmed. */
export function answersToSend(questions: Question[], answers: Answers): Answers {
  const sent: Answers = {};
  for (const q of questions) {
    const a = answers[q.identifier];
    if (typeof a === "string") {
      if (a.trim()) sent[q.identifier] = a.trim();
    } else if (Array.isArray(a)) {
      if (a.length) sent[q.identifier] = a;
    } else if (typeof a === "boolean") sent[q.identifier] = a;
  }
  return sent;
}
