import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { historyButtons, TessarindHeader } from "./TessarindHeader";

describe("window header", () => {
  afterEach(cleanup);

  it.each([
    ["first page the window showed", 1, 0, true, { canGoBack: false, canGoForward: false }],
    ["second page", 2, 1, true, { canGoBack: true, canGoForward: false }],
    ["went back once", 3, 1, true, { canGoBack: true, canGoForward: true }],
    ["entry without state (loaded from outside)", 3, undefined, false, { canGoBack: false, canGoForward: false }],
    ["at the start of a long history", 4, 0, true, { canGoBack: false, canGoForward: true }],
  ])("%s", (_name, length, position, hasState, expected) => {
    expect(historyButtons(length, position, hasState)).toEqual(expected);
  });

  it("outside the desktop renders only its children, or nothing", () => {
    const withChildren = render(
      <TessarindHeader desktop={false} enableNavButtons>
        title
      </TessarindHeader>,
    );
    expect(withChildren.container.innerHTML).toBe("title");
    cleanup();
    const empty = render(<TessarindHeader desktop={false} enableNavButtons />);
    expect(empty.container.innerHTML).toBe("");
  });

  it("in the desktop it is the drag region, and push-down puts the content on a second row", () => {
    const { container } = render(
      <TessarindHeader desktop enablePushDown>
        <span>content</span>
      </TessarindHeader>,
    );
    const rows = container.firstElementChild!.children;
    expect(rows).toHaveLength(2);
    expect(rows[0].hasAttribute("data-tessarind-drag-region")).toBe(true);
    expect(rows[0].textContent).toBe("");
    expect(rows[1].textContent).toBe("content");
  });
});
