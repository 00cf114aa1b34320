import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@testing-library/jest-dom/vitest";
import { FormDialog } from "./form-dialog";
import { Input } from "./input";
import { preparePopups } from "./select-testing";

beforeAll(preparePopups);
afterEach(cleanup);

/** A submit the test finishes by hand, to hold the dialog busy. */
function heldSubmit() {
  let finish = () => {};
  const onSubmit = vi.fn(
    () =>
      new Promise<void>((resolve) => {
        finish = resolve;
      }),
  );
  return { onSubmit, finish: () => act(async () => finish()) };
}

function setup(props: Partial<Parameters<typeof FormDialog>[0]> = {}) {
  const onOpenChange = vi.fn();
  const onSubmit = vi.fn();
  render(
    <FormDialog
      open
      onOpenChange={onOpenChange}
      title="Add a team member"
      description="Add a new member to your workspace."
      submitLabel="Add member"
      busyLabel="Adding..."
      onSubmit={onSubmit}
      {...props}
    >
      <label htmlFor="email">Email address</label>
      <Input id="email" autoFocus />
    </FormDialog>,
  );
  return { onOpenChange, onSubmit: (props.onSubmit as typeof onSubmit | undefined) ?? onSubmit };
}

describe("FormDialog", () => {
  it("is a dialog named by its title and described by its description", () => {
    setup();
    const dialog = screen.getByRole("dialog", { name: "Add a team member" });
    expect(dialog).toHaveAccessibleDescription("Add a new member to your workspace.");
  });

  it.each([
    ["Ctrl+Enter", "{Control>}{Enter}{/Control}"],
    ["Meta+Enter", "{Meta>}{Enter}{/Meta}"],
    ["Enter in a field", "{Enter}"],
  ])("%s submits, once however often it is pressed while the submit runs", async (_name, keys) => {
    const user = userEvent.setup();
    const held = heldSubmit();
    setup({ onSubmit: held.onSubmit });
    await user.click(screen.getByLabelText("Email address"));
    await user.keyboard(keys);
    await user.keyboard(keys);
    await user.keyboard("{Control>}{Enter}{/Control}");
    expect(held.onSubmit).toHaveBeenCalledTimes(1);
    await held.finish();
    await user.keyboard(keys);
    expect(held.onSubmit).toHaveBeenCalledTimes(2);
  });

  it("while the submit runs it reads busy and cannot be closed; afterwards it can", async () => {
    const user = userEvent.setup();
    const held = heldSubmit();
    const { onOpenChange } = setup({ onSubmit: held.onSubmit });
    await user.click(screen.getByRole("button", { name: "Add member" }));

    expect(screen.getByRole("button", { name: "Adding..." })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Cancel" })).toBeDisabled();
    await user.keyboard("{Escape}");
    expect(onOpenChange).not.toHaveBeenCalled();

    await held.finish();
    expect(screen.getByRole("button", { name: "Add member" })).toBeEnabled();
    await user.keyboard("{Escape}");
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("does not submit while it cannot, nor while the caller is busy", async () => {
    const user = userEvent.setup();
    const first = setup({ canSubmit: false });
    await user.click(screen.getByLabelText("Email address"));
    await user.keyboard("{Control>}{Enter}{/Control}{Enter}");
    expect(first.onSubmit).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Add member" })).toBeDisabled();
    cleanup();

    const second = setup({ busy: true });
    await user.click(screen.getByLabelText("Email address"));
    await user.keyboard("{Control>}{Enter}{/Control}");
    expect(second.onSubmit).not.toHaveBeenCalled();
    await user.keyboard("{Escape}");
    expect(second.onOpenChange).not.toHaveBeenCalled();
  });

  it("Cancel closes it", async () => {
    const user = userEvent.setup();
    const { onOpenChange, onSubmit } = setup();
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(onSubmit).not.toHaveBeenCalled();
  });
});
