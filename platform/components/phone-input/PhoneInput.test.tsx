import { useState } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@testing-library/jest-dom/vitest";
import { PhoneInput } from "./PhoneInput";

beforeAll(() => {
  Element.prototype.scrollIntoView ??= () => {};
});
afterEach(cleanup);

function Harness({ initial, onChange }: { initial: string; onChange: (value: string) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <PhoneInput
      aria-label="Phone"
      value={value}
      onChange={(next) => {
        setValue(next);
        onChange(next);
      }}
    />
  );
}

describe("PhoneInput", () => {
  it("formats as typed and stores E.164 once the number is complete", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Harness initial="" onChange={onChange} />);
    const box = screen.getByLabelText("Phone");
    expect(box).toHaveAttribute("placeholder", "Phone number");

    await user.type(box, "202555");
    expect(box).toHaveValue("(202) 555");
    expect(onChange).toHaveBeenLastCalledWith("+1202555");
    await user.type(box, "0143");
    expect(box).toHaveValue("(202) 555-0143");
    expect(onChange).toHaveBeenLastCalledWith("+12025550143");
  });

  it("Backspace over formatting takes the digit before it", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Harness initial="" onChange={onChange} />);
    const box = screen.getByLabelText("Phone");
    await user.type(box, "2025");
    expect(box).toHaveValue("(202) 5");
    await user.keyboard("{Backspace}");
    expect(box).toHaveValue("(202)");
    expect(onChange).toHaveBeenLastCalledWith("+1202");
    // Deleting the ")" alone would change no digit; it takes the 2 with it.
    await user.keyboard("{Backspace}");
    expect(box).toHaveValue("20");
    expect(onChange).toHaveBeenLastCalledWith("+120");
  });

  it("shows a stored number in its country; picking another country reads the digits again", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Harness initial="+442079460958" onChange={onChange} />);
    expect(screen.getByLabelText("Phone")).toHaveValue("020 7946 0958");
    expect(screen.getByRole("button", { name: "Country: United Kingdom" })).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Country: United Kingdom" }));
    await user.type(screen.getByPlaceholderText("Search countries..."), "zzz");
    expect(screen.getByText("No countries found")).toBeInTheDocument();
    await user.clear(screen.getByPlaceholderText("Search countries..."));
    await user.type(screen.getByPlaceholderText("Search countries..."), "+353");
    await user.click(screen.getByRole("option", { name: /Ireland/ }));
    expect(onChange).toHaveBeenLastCalledWith("+3532079460958");
    expect(screen.getByRole("button", { name: "Country: Ireland" })).toBeInTheDocument();
  });

  it("shows a value that is no phone number unchanged", () => {
    render(<Harness initial="ask at reception" onChange={() => {}} />);
    expect(screen.getByLabelText("Phone")).toHaveValue("ask at reception");
  });
});
