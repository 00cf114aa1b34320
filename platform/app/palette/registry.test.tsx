import { act, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import type { CommandAction } from "./actions";
import { CommandActionsProvider, useCommandActions, useRegisterCommandActions } from "./registry";

const listA: CommandAction[] = [{ id: "a", title: "A" }];
const listB: CommandAction[] = [{ id: "b", title: "B" }];

function Registers({ actions }: { actions: CommandAction[] }) {
  useRegisterCommandActions("global", actions);
  return null;
}
function Shown() {
  return (
    <p data-testid="ids">
      {useCommandActions()
        .map((a) => a.id)
        .join(",")}
    </p>
  );
}

let toggle: (v: boolean) => void = () => {};
function Harness() {
  const [showA, setShowA] = useState(true);
  toggle = setShowA;
  return (
    <CommandActionsProvider>
      {showA && <Registers actions={listA} />}
      <Registers actions={listB} />
      <Shown />
    </CommandActionsProvider>
  );
}

describe("action registry", () => {
  it("shows lists of two components under one scope and drops exactly the one that unmounts", () => {
    render(<Harness />);
    expect(screen.getByTestId("ids").textContent).toBe("a,b");
    act(() => toggle(false));
    expect(screen.getByTestId("ids").textContent).toBe("b");
    act(() => toggle(true));
    // Re-registration takes a new, higher number, so it comes after B.
    expect(screen.getByTestId("ids").textContent).toBe("b,a");
  });
});
