import { useCallback, useEffect, useRef, useState, type ChangeEvent } from "react";

/** How long a field that saves as the user types waits after the last keystroke. */
export const AUTOSAVE_DELAY_MS = 1000;

export interface AutosavedTextOptions {
  /** The text the record holds now. */
  stored: string;
  /**
   * Sends a changed value; called at most once per value, never with the stored one. When it
   * returns a promise, the field shows the stored value again once it settles (unless the user
   * is back in it), so a refused save does not leave the field showing text that was not kept.
   */
  onSave: (value: string) => unknown;
  /** What a typed text is saved as (by default trimmed); null when it must not be saved, like an empty name. */
  normalize?: (text: string) => string | null;
  delayMs?: number;
  /** Leaving the field saves at once; a field that only saves after its pause turns this off. */
  saveOnBlur?: boolean;
}

const trimmed = (text: string) => text.trim();

/**
 * A field that saves itself: after a pause in typing or when the user leaves it, whichever comes
 * first, and only when the value differs from what the record holds. What the user is typing
 * wins over a refetch; the field takes a new stored value once it is neither focused nor waiting
 * to save. A save still waiting when the field goes away (the page is left) is dropped.
 */
export function useAutosavedText(options: AutosavedTextOptions) {
  const { stored } = options;
  const latest = useRef(options);
  latest.current = options;
  const [value, setShown] = useState(stored);
  // Refs, not state: the timer and the blur handler must see the newest text at once.
  const draft = useRef(stored);
  const baseline = useRef(stored);
  const focused = useRef(false);
  const dirty = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const saves = useRef(0);
  const alive = useRef(true);

  const show = useCallback((text: string) => {
    draft.current = text;
    setShown(text);
  }, []);

  const cancel = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  }, []);

  const flush = useCallback(() => {
    cancel();
    dirty.current = false;
    const next = (latest.current.normalize ?? trimmed)(draft.current);
    if (next === null || next === baseline.current) return;
    baseline.current = next;
    const save = ++saves.current;
    void Promise.resolve(latest.current.onSave(next))
      .catch(() => {})
      .finally(() => {
        // The record may have changed and changed back before the page drew it: read it again.
        if (!alive.current || save !== saves.current) return;
        baseline.current = latest.current.stored;
        if (!focused.current && !dirty.current) {
          draft.current = latest.current.stored;
          setShown(latest.current.stored);
        }
      });
  }, [cancel]);

  /** The caller saved the current text itself (with another change): nothing is left to send. */
  const settle = useCallback(() => {
    cancel();
    dirty.current = false;
    const next = (latest.current.normalize ?? trimmed)(draft.current);
    if (next !== null) baseline.current = next;
  }, [cancel]);

  useEffect(() => {
    baseline.current = stored;
    if (!focused.current && !dirty.current) show(stored);
  }, [stored, show]);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      cancel();
    };
  }, [cancel]);

  const setValue = useCallback(
    (text: string) => {
      show(text);
      dirty.current = true;
      cancel();
      timer.current = setTimeout(flush, latest.current.delayMs ?? AUTOSAVE_DELAY_MS);
    },
    [cancel, flush, show],
  );

  const onFocus = useCallback(() => {
    focused.current = true;
  }, []);

  const onBlur = useCallback(() => {
    focused.current = false;
    // Only an edit not yet sent is saved: the text already saved must not go again over a newer stored one.
    if (dirty.current && (latest.current.saveOnBlur ?? true)) flush();
    // Nothing left to send: the field shows what the record holds (an emptied name comes back).
    if (!dirty.current) show(baseline.current);
  }, [flush, show]);

  return {
    value,
    setValue,
    flush,
    settle,
    /** Spread onto an input or text area. */
    fieldProps: {
      value,
      onChange: (event: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => setValue(event.target.value),
      onFocus,
      onBlur,
    },
  };
}
