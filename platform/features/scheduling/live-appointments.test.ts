import { QueryClient } from "@tanstack/react-query";
import { afterEach, describe, expect, it, vi } from "vitest";
import { announceMirrorChanges } from "@/db/changes";
import { watchAppointments } from "./live-appointments";

afterEach(() => vi.useRealTimers());

describe("live appointments", () => {
  it("refetches what shows appointments once per burst of appointment changes, and nothing else", async () => {
    vi.useFakeTimers();
    const client = new QueryClient();
    const keys = [
      ["appointments", { start: "2026-03-01", end: "2026-03-08" }],
      ["appointments", "detail", "appt_1"],
      ["contacts", "appointments", "ct_1"],
      ["contacts", "detail", "ct_1"],
      ["appointment-types"],
    ];
    for (const key of keys) client.setQueryData(key, []);
    const stale = () => keys.filter((key) => client.getQueryState(key)?.isInvalidated);
    const spy = vi.spyOn(client, "invalidateQueries");
    const stop = watchAppointments(client, 250);

    announceMirrorChanges([{ table: "contact", id: "ct_1", data: {} }]);
    await vi.advanceTimersByTimeAsync(300);
    expect(spy).not.toHaveBeenCalled();

    announceMirrorChanges([{ table: "appointment", id: "appt_2", data: {} }]);
    announceMirrorChanges([{ table: "appointmentParticipant", id: "ap_1", data: { appointmentId: "appt_2" } }]);
    await vi.advanceTimersByTimeAsync(300);
    expect(spy).toHaveBeenCalledTimes(1);
    expect(stale()).toEqual(keys.slice(0, 3));

    stop();
    announceMirrorChanges([{ table: "appointment", id: "appt_3", data: {} }]);
    await vi.advanceTimersByTimeAsync(300);
    expect(spy).toHaveBeenCalledTimes(1);
  });
});
