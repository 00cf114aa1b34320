import { toast } from "sonner";
import { env } from "./env";

export { toast };

/** "<message>. Contact <support> if you need any help." */
export function buildContactSupportErrorMessage(message: string, supportEmail = env.PUBLIC_SUPPORT_EMAIL): string {
  const trimmed = message.trim().replace(/\.$/, "");
  return `${trimmed}. Contact ${supportEmail} if you need any help.`;
}

/** The message a failure toast shows for a thrown value. */
export function failureMessage(error: unknown): string {
  if (error instanceof Error && error.message.trim() !== "") return error.message;
  if (error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") {
    const message = (error as { message: string }).message;
    if (message.trim() !== "") return message;
  }
  return "Something went wrong.";
}

export function showFailure(error: unknown) {
  toast.error(failureMessage(error));
}
