import { useState } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@testing-library/jest-dom/vitest";
import { Select, type SelectOption } from "./select";
import { chooseOption, optionNames, preparePopups } from "./select-testing";

beforeAll(preparePopups);
afterEach(cleanup);

const ROLES: SelectOption[] = [
  { value: "member", label: "Member" },
  { value: "admin", label: "Admin" },
];

function Labelled(props: { initial: string; options: SelectOption[]; onChange?: (value: string) => void }) {
  const [value, setValue] = useState(props.initial);
  return (
    <>
      <label htmlFor="role">Role</label>
      <Select
        id="role"
        value={value}
        placeholder="Select a role"
        options={props.options}
        onValueChange={(next) => {
          setValue(next);
          props.onChange?.(next);
        }}
      />
    </>
  );
}

describe("Select", () => {
  it("is a combobox named by its label that reads the chosen option and reports the picked value", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Labelled initial="member" options={ROLES} onChange={onChange} />);
    const combobox = screen.getByRole("combobox", { name: "Role" });
    expect(combobox).toHaveTextContent("Member");

    await user.click(combobox);
    expect(optionNames()).toEqual(["Member", "Admin"]);
    await user.click(screen.getByRole("option", { name: "Admin" }));
    expect(onChange).toHaveBeenCalledExactlyOnceWith("admin");
    expect(combobox).toHaveTextContent("Admin");
  });

  it("shows the placeholder while nothing is chosen", () => {
    render(<Labelled initial="" options={ROLES} />);
    expect(screen.getByRole("combobox", { name: "Role" })).toHaveTextContent("Select a role");
  });

  it("an option with the empty value reads as itself and is reported as empty", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Labelled initial="admin" options={[{ value: "", label: "None" }, ...ROLES]} onChange={onChange} />);
    const combobox = screen.getByRole("combobox", { name: "Role" });
    await chooseOption(user, combobox, "None");
    expect(onChange).toHaveBeenCalledExactlyOnceWith("");
    expect(combobox).toHaveTextContent("None");
  });

  it("a stored value the list does not know still reads as itself", async () => {
    const user = userEvent.setup();
    render(<Labelled initial="owner" options={ROLES} />);
    const combobox = screen.getByRole("combobox", { name: "Role" });
    expect(combobox).toHaveTextContent("owner");
    await user.click(combobox);
    expect(optionNames()).toEqual(["owner", "Member", "Admin"]);
  });

  it("picking the chosen option again reports nothing", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Labelled initial="member" options={ROLES} onChange={onChange} />);
    await chooseOption(user, screen.getByRole("combobox", { name: "Role" }), "Member");
    expect(onChange).not.toHaveBeenCalled();
  });
});
