import type { KeyboardEvent } from "react";

/**
 * Arrow keys move between the options of a searchable list, from the search
 * field too; Enter then picks the focused option as a click would.
 */
export function moveOptionFocus(event: KeyboardEvent<HTMLElement>) {
  if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
  const options = Array.from(event.currentTarget.querySelectorAll<HTMLElement>('[role="option"]:not([disabled])'));
  if (options.length === 0) return;
  event.preventDefault();
  const current = options.indexOf(document.activeElement as HTMLElement);
  const step = event.key === "ArrowDown" ? 1 : -1;
  const next =
    current === -1 ? (step === 1 ? 0 : options.length - 1) : (current + step + options.length) % options.length;
  options[next]!.focus();
}
