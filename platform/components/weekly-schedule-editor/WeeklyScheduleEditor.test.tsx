import { useState } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@testing-library/jest-dom/vitest";
import { chooseOption, preparePopups } from "@/components/ui/select-testing";
import { WeeklyScheduleEditor } from "./WeeklyScheduleEditor";
import { defaultWeeklySchedule, type WeeklySchedule } from "./schedule";

beforeAll(preparePopups);
afterEach(cleanup);

function Harness({ onChange, timeFormat }: { onChange: (s: WeeklySchedule) => void; timeFormat?: "12h" | "24h" }) {
  const [value, setValue] = useState(defaultWeeklySchedule());
  return (
    <WeeklyScheduleEditor
      value={value}
      timeFormat={timeFormat}
      onChange={(next) => {
        setValue(next);
        onChange(next);
      }}
    />
  );
}

// Each time list holds 96 quarter hours, which jsdom draws slowly.
describe("WeeklyScheduleEditor", { timeout: 30_000 }, () => {
  it("shows off days as unavailable and lists times in the chosen format", () => {
    const { rerender } = render(<Harness onChange={() => {}} />);
    expect(screen.getAllByText("Unavailable")).toHaveLength(2);
    expect(screen.getByRole("combobox", { name: "Monday start time 1" })).toHaveTextContent("9:00 AM");
    rerender(<Harness onChange={() => {}} timeFormat="24h" />);
    expect(screen.getByRole("combobox", { name: "Monday end time 1" })).toHaveTextContent("17:00");
  });

  it("hands the whole schedule to onChange on every edit", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);

    await user.click(screen.getByRole("switch", { name: "Sunday" }));
    expect(onChange.mock.lastCall![0][0]).toEqual({
      day: 0,
      enabled: true,
      timeRanges: [{ start: "09:00", end: "17:00" }],
    });
    expect(onChange.mock.lastCall![0]).toHaveLength(7);

    await chooseOption(user, screen.getByRole("combobox", { name: "Tuesday end time 1" }), "12:30 PM");
    await user.click(screen.getByRole("button", { name: "Add Tuesday time range" }));
    expect(onChange.mock.lastCall![0][2].timeRanges).toEqual([
      { start: "09:00", end: "12:30" },
      { start: "12:30", end: "13:30" },
    ]);

    await user.click(screen.getByRole("button", { name: "Remove Tuesday time range 1" }));
    expect(onChange.mock.lastCall![0][2].timeRanges).toEqual([{ start: "12:30", end: "13:30" }]);
    expect(screen.queryByRole("button", { name: /Remove Tuesday/ })).toBeNull();
  });

  it("copies a day to the ticked days once Apply is enabled", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);

    await chooseOption(user, screen.getByRole("combobox", { name: "Monday start time 1" }), "8:00 AM");
    await user.click(screen.getByRole("button", { name: "Copy Monday to days" }));
    const dialog = await screen.findByRole("dialog");
    const apply = within(dialog).getByRole("button", { name: "Apply" });
    expect(apply).toHaveProperty("disabled", true);
    expect(within(dialog).queryByLabelText("Monday")).toBeNull();

    await user.click(within(dialog).getByLabelText("Saturday"));
    await user.click(within(dialog).getByLabelText("Sunday"));
    await user.click(apply);

    const schedule = onChange.mock.lastCall![0] as WeeklySchedule;
    for (const day of [0, 6])
      expect(schedule[day]).toEqual({ day, enabled: true, timeRanges: [{ start: "08:00", end: "17:00" }] });
    expect(schedule[2]!.timeRanges).toEqual([{ start: "09:00", end: "17:00" }]);
  });
});
