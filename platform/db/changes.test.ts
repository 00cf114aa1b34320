import { afterEach, describe, expect, it, vi } from "vitest";
import { announceMirrorChanges, onMirrorChanges, type MirrorChange } from "./changes";

const change = (id: string): MirrorChange => ({ table: "conversation", id, data: { id, inboxId: "ib_1" } });
const stops: (() => void)[] = [];
const heard = () => {
  const ids: string[][] = [];
  stops.push(onMirrorChanges((changes) => ids.push(changes.map((c) => c.id))));
  return ids;
};
afterEach(() => stops.splice(0).forEach((stop) => stop()));

describe("changes the mirror applied", () => {
  it("reach this window's listeners once and the other windows' over the broadcast channel", async () => {
    const here = heard();
    const otherWindow = new BroadcastChannel("tessarind-mirror-changes");
    const there: string[][] = [];
    otherWindow.onmessage = (event: MessageEvent<MirrorChange[]>) => there.push(event.data.map((c) => c.id));
    announceMirrorChanges([change("cv_1"), change("cv_2")]);
    announceMirrorChanges([]);
    await expect.poll(() => there).toEqual([["cv_1", "cv_2"]]);
    expect(here).toEqual([["cv_1", "cv_2"]]);

    // A follower window hears the leader's batch as if it were its own.
    otherWindow.postMessage([change("cv_3")]);
    await expect.poll(() => here).toEqual([["cv_1", "cv_2"], ["cv_3"]]);
    otherWindow.close();
  });

  it("keep telling the others when one listener fails", () => {
    stops.push(
      onMirrorChanges(() => {
        throw new Error("broken screen");
      }),
    );
    const here = heard();
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    announceMirrorChanges([change("cv_4")]);
    expect(here).toEqual([["cv_4"]]);
    expect(logged).toHaveBeenCalledOnce();
    logged.mockRestore();
  });
});
