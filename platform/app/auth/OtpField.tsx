import { useRef } from "react";
import { cn } from "@/components/ui/cn";

export const OTP_LENGTH = 6;

interface Props {
  value: string;
  onChange: (value: string) => void;
  onComplete: (value: string) => void;
  disabled?: boolean;
}

/** Six single-character slots; filling the sixth completes the code. */
export function OtpField({ value, onChange, onComplete, disabled }: Props) {
  const refs = useRef<(HTMLInputElement | null)[]>([]);
  const chars = Array.from({ length: OTP_LENGTH }, (_, i) => value[i] ?? "");

  const write = (index: number, typed: string) => {
    const next = [...chars];
    const incoming = [...typed.replace(/\s/g, "")];
    if (incoming.length === 0) {
      next[index] = "";
    } else {
      incoming.slice(0, OTP_LENGTH - index).forEach((c, offset) => (next[index + offset] = c));
    }
    const code = next.join("").slice(0, OTP_LENGTH);
    // Keep the slots contiguous: a gap would make the code shorter than it looks.
    const contiguous = next.findIndex((c) => c === "") === -1 ? code : next.slice(0, next.indexOf("")).join("");
    onChange(contiguous);
    const focusAt = Math.min(contiguous.length, OTP_LENGTH - 1);
    refs.current[focusAt]?.focus();
    if (contiguous.length === OTP_LENGTH) onComplete(contiguous);
  };

  return (
    <div className="flex justify-center gap-2" role="group" aria-label="Verification code">
      {chars.map((char, i) => (
        <input
          key={i}
          ref={(el) => {
            refs.current[i] = el;
          }}
          aria-label={`Verification code character ${i + 1}`}
          autoComplete={i === 0 ? "one-time-code" : "off"}
          autoFocus={i === 0}
          disabled={disabled}
          value={char}
          onFocus={(e) => {
            if (i > value.length) refs.current[value.length]?.focus();
            else e.currentTarget.select();
          }}
          onChange={(e) => write(i, e.currentTarget.value.slice(char ? 1 : 0) || e.currentTarget.value)}
          onPaste={(e) => {
            e.preventDefault();
            write(i, e.clipboardData.getData("text"));
          }}
          onKeyDown={(e) => {
            if (e.key === "Backspace" && !char && i > 0) {
              e.preventDefault();
              onChange(value.slice(0, i - 1));
              refs.current[i - 1]?.focus();
            }
          }}
          className={cn(
            "size-11 rounded-md border border-border bg-panel text-center text-lg font-medium outline-none focus-visible:ring-2 focus-visible:ring-ring",
          )}
        />
      ))}
    </div>
  );
}
