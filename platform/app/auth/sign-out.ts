import { forgetSession } from "@/db/boot";
import { authClient } from "./auth-client";

/** Ends the session and reloads on the sign-in page so nothing of it stays in memory. */
export async function signOut(replace: (href: string) => void = (href) => window.location.replace(href)) {
  await authClient.signOut();
  forgetSession();
  replace("/signin");
}
