import { useState } from "react";
import { cn } from "@/components/ui/cn";

export const OTP_LENGTH = 6;

interface Props {
  value: string;
  onChange: (value: string) => void;
  onComplete: (value: string) => void;
  disabled?: boolean;
}

/**
 * Six single-character slots drawn over one real input: typing, pasting and deleting behave
 * like any text field however fast they come, and the sixth character completes the code.
 */
export function OtpField({ value, onChange, onComplete, disabled }: Props) {
  const [focused, setFocused] = useState(false);
  const chars = Array.from({ length: OTP_LENGTH }, (_, i) => value[i] ?? "");
  const caret = Math.min(value.length, OTP_LENGTH - 1);
  return (
    <div className="relative mx-auto w-fit">
      <div className="flex gap-2" aria-hidden>
        {chars.map((char, i) => (
          <div
            key={i}
            data-slot
            className={cn(
              "flex size-11 items-center justify-center rounded-md border border-border bg-panel text-lg font-medium",
              focused && i === caret && "ring-2 ring-ring",
            )}
          >
            {char}
          </div>
        ))}
      </div>
      <input
        aria-label="Verification code"
        autoComplete="one-time-code"
        autoFocus
        spellCheck={false}
        disabled={disabled}
        value={value}
        onFocus={() => setFocused(true)}
        onBlur={() => setFocused(false)}
        onChange={(e) => {
          const next = e.currentTarget.value.replace(/\s/g, "").slice(0, OTP_LENGTH);
          onChange(next);
          if (next.length === OTP_LENGTH && next !== value) onComplete(next);
        }}
        className="absolute inset-0 h-full w-full cursor-text bg-transparent text-transparent caret-transparent outline-none selection:bg-transparent"
      />
    </div>
  );
}
