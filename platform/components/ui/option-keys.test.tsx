import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { moveOptionFocus } from "./option-keys";

afterEach(cleanup);

function List() {
  return (
    <div onKeyDown={moveOptionFocus}>
      <input aria-label="Search" />
      <button role="option">One</button>
      <button role="option" disabled>
        Off
      </button>
      <button role="option">Two</button>
    </div>
  );
}

describe("moveOptionFocus", () => {
  it.each([
    ["ArrowDown from the search field", "Search", "ArrowDown", "One"],
    ["ArrowUp from the search field", "Search", "ArrowUp", "Two"],
    ["past a disabled option", "One", "ArrowDown", "Two"],
    ["around the end", "Two", "ArrowDown", "One"],
    ["around the start", "One", "ArrowUp", "Two"],
    ["not for other keys", "Search", "Enter", "Search"],
  ])("%s", (_name, from, key, to) => {
    render(<List />);
    const start = from === "Search" ? screen.getByLabelText("Search") : screen.getByRole("option", { name: from });
    start.focus();
    fireEvent.keyDown(start, { key });
    const expected = to === "Search" ? screen.getByLabelText("Search") : screen.getByRole("option", { name: to });
    expect(document.activeElement).toBe(expected);
  });
});
