import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { TessarindKanban, type KanbanColumn } from "./TessarindKanban";

// jsdom lays nothing out: give the board a plain geometry of columns 300 px apart, cards stacked
// in them, so the keyboard's moves land where they would on screen.
const realRect = Element.prototype.getBoundingClientRect;
function rect(x: number, y: number, width: number, height: number): DOMRect {
  return { x, y, left: x, top: y, width, height, right: x + width, bottom: y + height, toJSON: () => ({}) } as DOMRect;
}
beforeAll(() => {
  Element.prototype.getBoundingClientRect = function (this: Element) {
    const section = this.closest("section");
    if (!section) return rect(0, 0, 0, 0);
    const column = [...document.querySelectorAll("section")].indexOf(section);
    if (this.getAttribute("aria-roledescription") === "sortable") {
      const cards = [...section.querySelectorAll('[aria-roledescription="sortable"]')];
      return rect(column * 300 + 10, 50 + cards.indexOf(this) * 80, 260, 70);
    }
    if (this.parentElement === section && this !== section.firstElementChild) return rect(column * 300, 40, 280, 600);
    return rect(column * 300, 0, 280, 40);
  };
});
afterAll(() => {
  Element.prototype.getBoundingClientRect = realRect;
});
afterEach(cleanup);

type Card = { id: string; title: string };
const COLUMNS: KanbanColumn<Card>[] = [
  { id: "lead", label: "Lead", items: [{ id: "a", title: "Acme" }] },
  { id: "won", label: "Won", items: [{ id: "b", title: "Globex" }] },
];

function renderBoard() {
  const onMove = vi.fn();
  render(
    <TessarindKanban
      columns={COLUMNS}
      getItemId={(card) => card.id}
      getItemLabel={(card) => card.title}
      renderHeader={(column) => `${column.label} ${column.items.length}`}
      renderCard={(card) => card.title}
      onMove={onMove}
    />,
  );
  return onMove;
}

const column = (name: string) => screen.getByRole("region", { name });
const cardsIn = (name: string) =>
  within(column(name))
    .queryAllByRole("button")
    .map((card) => card.textContent);
// dnd-kit measures and moves on animation frames.
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 50)));

describe("moving cards on the board with the keyboard", { timeout: 20_000 }, () => {
  it("moves a card to the column on its right and reports the move once", async () => {
    const user = userEvent.setup();
    const onMove = renderBoard();
    screen.getByRole("button", { name: "Acme" }).focus();
    await user.keyboard(" ");
    await settle();
    await user.keyboard("{ArrowRight}");
    await settle();
    // The card shows in the hovered column before it is dropped.
    await waitFor(() => expect(cardsIn("Won")).toContain("Acme"));
    await user.keyboard(" ");
    await settle();
    await waitFor(() => expect(onMove).toHaveBeenCalledTimes(1));
    expect(onMove).toHaveBeenCalledWith({ id: "a", title: "Acme" }, "lead", "won");
  });

  it("puts the card back when the move is cancelled, and reports nothing", async () => {
    const user = userEvent.setup();
    const onMove = renderBoard();
    screen.getByRole("button", { name: "Acme" }).focus();
    await user.keyboard(" ");
    await settle();
    await user.keyboard("{ArrowRight}");
    await settle();
    await waitFor(() => expect(cardsIn("Won")).toContain("Acme"));
    await user.keyboard("{Escape}");
    await settle();
    await waitFor(() => expect(cardsIn("Lead")).toEqual(["Acme"]));
    expect(cardsIn("Won")).toEqual(["Globex"]);
    expect(onMove).not.toHaveBeenCalled();
  });

  it("reports nothing for a drop in the column the card started from", async () => {
    const user = userEvent.setup();
    const onMove = renderBoard();
    screen.getByRole("button", { name: "Acme" }).focus();
    await user.keyboard(" ");
    await settle();
    await user.keyboard(" ");
    await settle();
    expect(cardsIn("Lead")).toEqual(["Acme"]);
    expect(onMove).not.toHaveBeenCalled();
  });
});
