import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { OtpField } from "./OtpField";

function Harness({ onComplete }: { onComplete: (v: string) => void }) {
  const [value, setValue] = useState("");
  return <OtpField value={value} onChange={setValue} onComplete={onComplete} />;
}

describe("verification code field", () => {
  afterEach(cleanup);
  it("completes once, on the sixth character, with any characters", async () => {
    const onComplete = vi.fn();
    render(<Harness onComplete={onComplete} />);
    const input = screen.getByLabelText("Verification code");
    await userEvent.type(input, "a1B2c");
    expect(onComplete).not.toHaveBeenCalled();
    await userEvent.type(input, "3");
    expect(onComplete).toHaveBeenCalledExactlyOnceWith("a1B2c3");
    await userEvent.type(input, "9");
    expect(onComplete).toHaveBeenCalledTimes(1);
  });

  it("takes a pasted code and drops spaces", async () => {
    const onComplete = vi.fn();
    render(<Harness onComplete={onComplete} />);
    const input = screen.getByLabelText("Verification code");
    input.focus();
    await userEvent.paste("123 456");
    expect(onComplete).toHaveBeenCalledExactlyOnceWith("123456");
  });
});
