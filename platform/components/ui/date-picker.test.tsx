import { useState } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@testing-library/jest-dom/vitest";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { queryKeys } from "@/app/query-keys";
import { DatePicker } from "./date-picker";
import { preparePopups } from "./select-testing";

beforeAll(preparePopups);
afterEach(cleanup);

function setup(props: {
  initial: string;
  withTime?: boolean;
  dateFormat?: string;
  timeFormat?: string;
  defaultTime?: string;
  disabledDays?: { before: Date };
}) {
  const client = new QueryClient({ defaultOptions: { queries: { staleTime: Infinity, retry: false } } });
  client.setQueryData(queryKeys.preferences.effective, {
    dateFormat: props.dateFormat ?? "MM/DD/YYYY",
    timeFormat: props.timeFormat ?? "24h",
  });
  const onChange = vi.fn();
  function Harness() {
    const [value, setValue] = useState(props.initial);
    return (
      <>
        <label htmlFor="birthday">Date of birth</label>
        <DatePicker
          id="birthday"
          value={value}
          withTime={props.withTime}
          defaultTime={props.defaultTime}
          disabledDays={props.disabledDays}
          placeholder="Set date of birth"
          onChange={(next) => {
            setValue(next);
            onChange(next);
          }}
        />
      </>
    );
  }
  render(
    <QueryClientProvider client={client}>
      <Harness />
    </QueryClientProvider>,
  );
  return { onChange, button: screen.getByRole("button", { name: "Date of birth" }) };
}

// Drawing a month of days under jsdom takes a while on a busy machine.
describe("DatePicker", { timeout: 20_000 }, () => {
  it("unset, reads its placeholder and offers no clear button", () => {
    const { button } = setup({ initial: "" });
    expect(button).toHaveTextContent("Set date of birth");
    expect(screen.queryByRole("button", { name: "Clear date" })).not.toBeInTheDocument();
  });

  it.each([
    ["MM/DD/YYYY", "03/05/2026"],
    ["DD MMM YYYY", "05 Mar 2026"],
    ["YYYY-MM-DD", "2026-03-05"],
  ])("shows the chosen day in the user's format %s", (dateFormat, shown) => {
    const { button } = setup({ initial: "2026-03-05", dateFormat });
    expect(button).toHaveTextContent(shown);
  });

  it("a day picked in the calendar is reported as yyyy-MM-dd and closes the calendar", async () => {
    const user = userEvent.setup();
    const { button, onChange } = setup({ initial: "2026-03-05" });
    await user.click(button);
    const calendar = screen.getByRole("dialog");
    await user.click(within(calendar).getByRole("button", { name: /March 12th, 2026/ }));
    expect(onChange).toHaveBeenCalledExactlyOnceWith("2026-03-12");
    expect(button).toHaveTextContent("03/12/2026");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("the calendar's year menu jumps to another year, where a day can be picked", async () => {
    const user = userEvent.setup();
    const { button, onChange } = setup({ initial: "2026-03-05" });
    await user.click(button);
    await user.click(screen.getByRole("button", { name: "Choose the Year" }));
    expect(screen.getByRole("menuitemradio", { name: "2026" })).toHaveFocus();
    await user.click(screen.getByRole("menuitemradio", { name: "1985" }));
    await user.click(screen.getByRole("button", { name: /March 12th, 1985/ }));
    expect(onChange).toHaveBeenCalledExactlyOnceWith("1985-03-12");
  });

  it("clearing empties the value and brings the placeholder back", async () => {
    const user = userEvent.setup();
    const { button, onChange } = setup({ initial: "2026-03-05" });
    await user.click(screen.getByRole("button", { name: "Clear date" }));
    expect(onChange).toHaveBeenCalledExactlyOnceWith("");
    expect(button).toHaveTextContent("Set date of birth");
  });

  it("with a time, a new day keeps the time of day and the time field moves the instant", async () => {
    const user = userEvent.setup();
    const start = new Date(2026, 2, 5, 14, 30).toISOString();
    const { button, onChange } = setup({ initial: start, withTime: true });
    expect(button).toHaveTextContent("03/05/2026 14:30");

    await user.click(button);
    await user.click(within(screen.getByRole("dialog")).getByRole("button", { name: /March 6th, 2026/ }));
    expect(onChange).toHaveBeenLastCalledWith(new Date(2026, 2, 6, 14, 30).toISOString());

    const time = screen.getByLabelText("Time");
    await user.clear(time);
    await user.type(time, "08:15");
    expect(onChange).toHaveBeenLastCalledWith(new Date(2026, 2, 6, 8, 15).toISOString());
    expect(button).toHaveTextContent("03/06/2026 08:15");
  });

  it("with a default time, an empty picker starts there and a time set first counts for today", async () => {
    const user = userEvent.setup();
    const { button, onChange } = setup({ initial: "", withTime: true, defaultTime: "09:00" });
    await user.click(button);
    const time = screen.getByLabelText("Time");
    expect(time).toHaveValue("09:00");
    await user.clear(time);
    await user.type(time, "10:30");
    const today = new Date();
    expect(onChange).toHaveBeenLastCalledWith(
      new Date(today.getFullYear(), today.getMonth(), today.getDate(), 10, 30).toISOString(),
    );
  });

  it("days it is told to leave out cannot be picked", async () => {
    const user = userEvent.setup();
    const { button } = setup({
      initial: new Date(2026, 2, 10, 9, 0).toISOString(),
      withTime: true,
      disabledDays: { before: new Date(2026, 2, 5) },
    });
    await user.click(button);
    const calendar = within(screen.getByRole("dialog"));
    expect(calendar.getByRole("button", { name: /March 4th, 2026/ })).toBeDisabled();
    expect(calendar.getByRole("button", { name: /March 5th, 2026/ })).toBeEnabled();
  });

  it("an unreadable value counts as unset", () => {
    const { button } = setup({ initial: "soon" });
    expect(button).toHaveTextContent("Set date of birth");
  });
});
