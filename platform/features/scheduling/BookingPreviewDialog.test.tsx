import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { emptyWeeklySchedule } from "@/components/weekly-schedule-editor";
import { BookingPreviewDialog, type PreviewInputs } from "./BookingPreviewDialog";

afterEach(cleanup);
// Monday 2 March 2026, 08:00 in Toronto.
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(Date.UTC(2026, 2, 2, 13, 0)));
});
afterEach(() => vi.useRealTimers());

const tuesdayMorning = emptyWeeklySchedule().map((d) =>
  d.day === 2 ? { ...d, enabled: true, timeRanges: [{ start: "09:00", end: "10:00" }] } : d,
);

const inputs = (over: Partial<PreviewInputs> = {}): PreviewInputs => ({
  title: "Fitting",
  description: "",
  disableCancelling: false,
  disableRescheduling: true,
  duration: 45,
  maxAdvanceDays: 60,
  minimumNotice: 0,
  slotInterval: 15,
  schedule: tuesdayMorning,
  questions: [
    {
      enabled: true,
      facetDefinitionId: null,
      identifier: "model",
      inputType: "text",
      label: "Bike model",
      options: [],
      placeholder: null,
      required: true,
    },
  ],
  timeZone: "America/Toronto",
  workspaceName: "Demo Workspace",
  timeFormat: "12h",
  ...over,
});

function Harness(props: { inputs: PreviewInputs }) {
  const [open, setOpen] = useState(true);
  return (
    <>
      <button onClick={() => setOpen(true)}>Open preview</button>
      <BookingPreviewDialog open={open} onOpenChange={setOpen} inputs={props.inputs} />
    </>
  );
}

const times = () => within(screen.getByRole("list", { name: "Available times" })).getAllByRole("button");

describe("BookingPreviewDialog", () => {
  it("opens on the first available date with its slots, walks to the confirmation and starts over when reopened", async () => {
    const user = userEvent.setup();
    render(<Harness inputs={inputs()} />);
    expect(screen.getByRole("button", { name: "Tuesday, March 3, 2026" }).getAttribute("aria-pressed")).toBe("true");
    expect((screen.getByRole("button", { name: "Monday, March 2, 2026" }) as HTMLButtonElement).disabled).toBe(true);
    expect(times().map((b) => b.textContent)).toEqual(["9:00 AM", "9:15 AM"]);

    await user.click(screen.getByRole("button", { name: "24h" }));
    expect(times().map((b) => b.textContent)).toEqual(["09:00", "09:15"]);
    await user.click(times()[1]!);
    expect(screen.getByRole("complementary", { name: "Booking summary" }).textContent).toContain("Tue, Mar 3 09:15");
    expect((screen.getByRole("button", { name: "Continue" }) as HTMLButtonElement).disabled).toBe(true);
    await user.type(screen.getByLabelText(/Bike model/), "Trek");
    await user.click(screen.getByRole("button", { name: "Continue" }));
    expect(screen.getByText("This meeting is scheduled")).toBeTruthy();
    expect(screen.getByText(/Tuesday, March 3, 2026/)).toBeTruthy();
    expect(screen.getByText(/09:15 - 10:00 \(Eastern Standard Time\)/)).toBeTruthy();
    // Rescheduling is off, so only Cancel is offered; it closes the preview.
    expect(screen.queryByRole("button", { name: "Reschedule" })).toBeNull();
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();

    await user.click(screen.getByRole("button", { name: "Open preview" }));
    expect(times().map((b) => b.textContent)).toEqual(["9:00 AM", "9:15 AM"]);
    expect(screen.queryByText("This meeting is scheduled")).toBeNull();
  });

  it("shows slots in the viewer's zone and picks again when the settings change", async () => {
    const user = userEvent.setup();
    const { rerender } = render(<Harness inputs={inputs()} />);
    await user.click(screen.getByRole("button", { name: /Toronto/ }));
    await user.click(await screen.findByRole("option", { name: /Los Angeles/ }));
    expect(times().map((b) => b.textContent)).toEqual(["6:00 AM", "6:15 AM"]);

    rerender(<Harness inputs={inputs({ slotInterval: null, maxAdvanceDays: 0 })} />);
    expect(screen.getByText("No available slots.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Tuesday, March 3, 2026" }) as HTMLButtonElement).disabled).toBe(true);
  });
});
