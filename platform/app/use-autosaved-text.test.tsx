import { useState } from "react";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import "@testing-library/jest-dom/vitest";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAutosavedText, type AutosavedTextOptions } from "./use-autosaved-text";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** A record the field edits: a save shows in it at once (as the query cache does), unless refused. */
interface Record {
  saved: string[];
  setStored: (text: string) => void;
}

function Field(props: {
  initial: string;
  normalize?: AutosavedTextOptions["normalize"];
  refuse?: boolean;
  record: Record;
}) {
  const [stored, setStored] = useState(props.initial);
  props.record.setStored = setStored;
  const field = useAutosavedText({
    stored,
    normalize: props.normalize,
    onSave: (value) => {
      props.record.saved.push(value);
      if (props.refuse) return Promise.reject(new Error("refused"));
      setStored(value);
    },
  });
  return <input aria-label="Name" {...field.fieldProps} />;
}

const nameRule = (text: string) => text.trim() || null;

type Step =
  { type: string } | { wait: number } | { focus: true } | { blur: true } | { stored: string } | { unmount: true };

interface Case {
  name: string;
  stored: string;
  steps: Step[];
  saved: string[];
  /** What the field reads at the end (when still shown). */
  shows?: string;
  normalize?: (text: string) => string | null;
  refuse?: boolean;
}

const cases: Case[] = [
  {
    name: "typing 12 then 15 within a second saves 15 once",
    stored: "3",
    steps: [{ focus: true }, { type: "12" }, { wait: 600 }, { type: "15" }, { wait: 999 }],
    saved: [],
  },
  {
    name: "the pause after the last keystroke saves the last text",
    stored: "3",
    steps: [{ focus: true }, { type: "12" }, { wait: 600 }, { type: "15" }, { wait: 1000 }, { wait: 5000 }],
    saved: ["15"],
    shows: "15",
  },
  {
    name: "leaving the field saves at once and the timer does not save again",
    stored: "Spring",
    steps: [{ focus: true }, { type: "Spring promo" }, { wait: 300 }, { blur: true }, { wait: 2000 }],
    saved: ["Spring promo"],
    shows: "Spring promo",
  },
  {
    name: "a cleared name saves nothing and comes back when the field is left",
    stored: "Spring",
    normalize: nameRule,
    steps: [{ focus: true }, { type: "" }, { wait: 1500 }, { blur: true }],
    saved: [],
    shows: "Spring",
  },
  {
    name: "trailing blanks are not saved",
    stored: "Spring",
    normalize: nameRule,
    steps: [{ focus: true }, { type: "Summer  " }, { wait: 1000 }, { blur: true }],
    saved: ["Summer"],
    shows: "Summer",
  },
  {
    name: "text that trims to the stored one saves nothing",
    stored: "Spring",
    steps: [{ focus: true }, { type: " Spring " }, { blur: true }, { wait: 2000 }],
    saved: [],
    shows: "Spring",
  },
  {
    name: "leaving the page drops the pending save",
    stored: "Spring",
    steps: [{ focus: true }, { type: "Summer" }, { wait: 500 }, { unmount: true }, { wait: 2000 }],
    saved: [],
  },
  {
    name: "a refetch while typing keeps the typed text, which is still saved",
    stored: "Spring",
    steps: [{ focus: true }, { type: "Summ" }, { stored: "Winter" }, { wait: 1000 }],
    saved: ["Summ"],
    shows: "Summ",
  },
  {
    name: "a refused save gives the field back what the record holds",
    stored: "Spring",
    refuse: true,
    steps: [{ focus: true }, { type: "Summer" }, { blur: true }],
    saved: ["Summer"],
    shows: "Spring",
  },
  {
    name: "a new stored value reaches the field when nobody is editing it",
    stored: "Spring",
    steps: [{ stored: "Winter" }],
    saved: [],
    shows: "Winter",
  },
  {
    name: "a stored value that arrives while focused waits until the field is left",
    stored: "Spring",
    steps: [{ focus: true }, { stored: "Winter" }],
    saved: [],
    shows: "Spring",
  },
];

describe("a field that saves as the user types", () => {
  it.each(cases)("$name", async (c) => {
    const record: Record = { saved: [], setStored: () => {} };
    const view = render(<Field initial={c.stored} normalize={c.normalize} refuse={c.refuse} record={record} />);
    let shown = true;
    for (const step of c.steps) {
      const input = () => screen.getByLabelText("Name");
      if ("type" in step) fireEvent.change(input(), { target: { value: step.type } });
      else if ("wait" in step) act(() => vi.advanceTimersByTime(step.wait));
      else if ("focus" in step) fireEvent.focus(input());
      else if ("blur" in step) fireEvent.blur(input());
      else if ("stored" in step) act(() => record.setStored(step.stored));
      else {
        view.unmount();
        shown = false;
      }
    }
    // Let a refused save settle.
    await act(async () => {});
    expect(record.saved).toEqual(c.saved);
    if (shown && c.shows !== undefined) expect(screen.getByLabelText("Name")).toHaveValue(c.shows);
  });

  it("after a save, the field takes the stored value once it is left", async () => {
    const record: Record = { saved: [], setStored: () => {} };
    render(<Field initial="Spring" record={record} />);
    const input = screen.getByLabelText("Name");
    fireEvent.focus(input);
    fireEvent.change(input, { target: { value: "Summer" } });
    act(() => vi.advanceTimersByTime(1000));
    // The service answered with its own spelling while the user still sat in the field.
    act(() => record.setStored("Summer sale"));
    await act(async () => {});
    expect(input).toHaveValue("Summer");
    fireEvent.blur(input);
    expect(input).toHaveValue("Summer sale");
    expect(record.saved).toEqual(["Summer"]);
  });
});
