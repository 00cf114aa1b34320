import { useEffect, useRef, useState, type FocusEvent, type KeyboardEvent } from "react";

/** What a left text box is saved as; null when it must not be saved (the box then shows the stored text). */
export type LeaveToSaveNormalize = (text: string) => { value: string | null } | null;

/**
 * A text box that saves when the user leaves it, never while typing. Escape puts the stored text back and leaves;
 * with `enterLeaves`, Enter leaves too, and leaving is the one place that saves, so Enter then blur saves once.
 */
export function useLeaveToSave(options: {
  /** The text the record holds now, as the box shows it. */
  stored: string;
  /** The stored value in saved form, to tell a changed text from an unchanged one. */
  storedValue: string | null;
  normalize: LeaveToSaveNormalize;
  /** Resolves false when the save was refused. */
  onSave: (value: string | null) => unknown;
  enterLeaves?: boolean;
}) {
  const { stored } = options;
  const [value, setValue] = useState(stored);
  const editing = useRef(false);
  const reverting = useRef(false);
  const latest = useRef(options);
  latest.current = options;

  // A new stored value shows unless the user is typing over it.
  useEffect(() => {
    if (!editing.current) setValue(stored);
  }, [stored]);

  const onBlur = (event: FocusEvent<HTMLInputElement | HTMLTextAreaElement>) => {
    editing.current = false;
    const { normalize, storedValue, onSave } = latest.current;
    if (reverting.current) {
      reverting.current = false;
      setValue(latest.current.stored);
      return;
    }
    const next = normalize(event.currentTarget.value);
    if (!next || next.value === storedValue) {
      setValue(latest.current.stored);
      return;
    }
    // A refused save shows the stored text again; a saved one comes back as the new stored value.
    void Promise.resolve(onSave(next.value)).then((saved) => {
      if (saved === false && !editing.current) setValue(latest.current.stored);
    });
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement | HTMLTextAreaElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === "Escape") {
      // The detail panel closes on Escape; here it only undoes the typing.
      event.preventDefault();
      event.stopPropagation();
      reverting.current = true;
      setValue(latest.current.stored);
      event.currentTarget.blur();
    } else if (event.key === "Enter" && latest.current.enterLeaves) {
      event.preventDefault();
      event.currentTarget.blur();
    }
  };

  return {
    value,
    onChange: (event: { target: { value: string } }) => {
      editing.current = true;
      setValue(event.target.value);
    },
    onFocus: () => {
      editing.current = true;
    },
    onBlur,
    onKeyDown,
  };
}
