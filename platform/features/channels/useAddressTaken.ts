import { useEffect, useState } from "react";
import { mutations } from "@/app/mutations";

/** What a dialog says when the address is taken: by an outbound, or by anything else. */
export interface TakenMessages {
  outbound: string;
  other: string;
}

/**
 * Asks, 500 ms after the last change, whether `prefix@domain` is free; a blank prefix or no
 * domain asks nothing, and a failed check says nothing.
 */
export function useAddressTaken(prefix: string, domain: string | undefined, messages: TakenMessages): string | null {
  const [taken, setTaken] = useState<string | null>(null);
  const { outbound, other } = messages;
  useEffect(() => {
    setTaken(null);
    if (!domain || prefix.trim() === "") return;
    let stale = false;
    const timer = setTimeout(() => {
      mutations.channels
        .checkEmail({ emailAddress: `${prefix}@${domain}` })
        .then((answer: { available?: boolean; usedBy?: string | null }) => {
          if (stale || answer.available !== false) return;
          setTaken(answer.usedBy === "outbound" ? outbound : other);
        })
        .catch(() => undefined);
    }, 500);
    return () => {
      stale = true;
      clearTimeout(timer);
    };
  }, [prefix, domain, outbound, other]);
  return taken;
}
