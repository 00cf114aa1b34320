import { useEffect, useRef } from "react";

export const isMac =
  typeof navigator !== "undefined" && /Mac|iPhone|iPad/.test(navigator.platform || navigator.userAgent);

/** Keys typed into a field belong to the field, never to a shortcut. */
export function isFormField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  const tag = target.tagName;
  if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT") return true;
  // The shared Select is a button that takes the arrow keys, and so is its open list.
  const role = target.getAttribute("role");
  return role === "combobox" || role === "option" || role === "listbox";
}

export interface ShortcutSpec {
  key: string;
  mod?: boolean;
}

export function matchesShortcut(event: KeyboardEvent, spec: ShortcutSpec): boolean {
  if (event.key.toLowerCase() !== spec.key.toLowerCase()) return false;
  const modPressed = isMac ? event.metaKey : event.ctrlKey;
  if (spec.mod) return modPressed && !event.altKey;
  return !event.ctrlKey && !event.metaKey && !event.altKey;
}

export function useShortcut(spec: ShortcutSpec, handler: (event: KeyboardEvent) => void, enabled = true) {
  const ref = useRef(handler);
  ref.current = handler;
  useEffect(() => {
    if (!enabled) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || isFormField(event.target)) return;
      if (!matchesShortcut(event, spec)) return;
      event.preventDefault();
      ref.current(event);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
    // Callers pass a fresh spec object each render; its two fields are what matter.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [spec.key, spec.mod, enabled]);
}
