// For component tests: jsdom lacks the pointer capture and scrolling calls that
// the popup primitives make, and picking an option takes a click on the button
// and one on the option.
import { screen } from "@testing-library/react";
import type { UserEvent } from "@testing-library/user-event";

export function preparePopups() {
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.setPointerCapture ??= () => {};
  Element.prototype.releasePointerCapture ??= () => {};
  Element.prototype.scrollIntoView ??= () => {};
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
}

/** Opens the select and clicks the option of that name. */
export async function chooseOption(user: UserEvent, combobox: HTMLElement, name: string | RegExp) {
  await user.click(combobox);
  await user.click(await screen.findByRole("option", { name }));
}

/** The names of the options the open select lists. */
export function optionNames(): string[] {
  return screen.getAllByRole("option").map((option) => option.textContent ?? "");
}
