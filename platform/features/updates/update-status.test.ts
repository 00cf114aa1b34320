import { describe, expect, it } from "vitest";
import {
  initialUpdateStatus,
  progressPercent,
  updateReducer,
  type UpdateEvent,
  type UpdateStatus,
} from "./update-status";

const run = (events: UpdateEvent[], from: UpdateStatus = initialUpdateStatus) => events.reduce(updateReducer, from);

describe("update status", () => {
  it.each<[string, UpdateEvent[], UpdateStatus]>([
    ["no newer release", [{ type: "check" }, { type: "none" }], { state: "idle" }],
    [
      "found",
      [{ type: "check" }, { type: "found", version: "0.0.45", body: "Fixes" }],
      { state: "available", version: "0.0.45", body: "Fixes" },
    ],
    [
      "check failed",
      [{ type: "check" }, { type: "failed", error: "Update check failed" }],
      { state: "error", error: "Update check failed" },
    ],
    [
      "download with progress",
      [
        { type: "download" },
        { type: "started", contentLength: 1000 },
        { type: "progress", chunkLength: 300 },
        { type: "progress", chunkLength: 200 },
      ],
      { state: "downloading", progress: 500, total: 1000 },
    ],
    [
      "unknown length",
      [{ type: "download" }, { type: "started" }, { type: "progress", chunkLength: 10 }],
      { state: "downloading", progress: 10, total: undefined },
    ],
    ["finished", [{ type: "download" }, { type: "finished" }], { state: "ready" }],
    [
      "finished twice stays ready",
      [{ type: "download" }, { type: "finished" }, { type: "finished" }],
      { state: "ready" },
    ],
    ["later", [{ type: "download" }, { type: "finished" }, { type: "dismiss" }], { state: "idle" }],
  ])("%s", (_name, events, expected) => {
    expect(run(events)).toEqual(expected);
  });

  it.each<[string, UpdateStatus]>([
    ["ready", { state: "ready" }],
    ["error", { state: "error", error: "Update failed" }],
    ["idle", { state: "idle" }],
  ])("progress after leaving downloading (%s) changes nothing", (_name, status) => {
    expect(
      run([{ type: "started", contentLength: 5 }, { type: "progress", chunkLength: 99 }, { type: "finished" }], status),
    ).toEqual(status.state === "ready" ? status : status);
  });

  it("a failed download does not come back when late events arrive", () => {
    const failed = run([
      { type: "download" },
      { type: "progress", chunkLength: 5 },
      { type: "failed", error: "bad signature" },
    ]);
    expect(run([{ type: "progress", chunkLength: 5 }, { type: "finished" }], failed)).toEqual({
      state: "error",
      error: "bad signature",
    });
  });

  it.each<[UpdateStatus, number | null]>([
    [{ state: "downloading", progress: 0 }, null],
    [{ state: "downloading", progress: 50, total: 200 }, 25],
    [{ state: "downloading", progress: 250, total: 200 }, 100],
    [{ state: "downloading", progress: 5, total: 0 }, null],
    [{ state: "ready" }, null],
  ])("bar for %j is %s", (status, percent) => {
    expect(progressPercent(status)).toBe(percent);
  });
});
