import { cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@testing-library/jest-dom/vitest";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CallCard } from "./CallCard";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("call card", () => {
  it("reads as one line without recording or transcript", () => {
    render(<CallCard call={{ status: "completed", durationSeconds: 65.4, recordingUrl: null, transcript: [] }} />);
    expect(screen.getByText("Call Completed (1:05)")).toBeInTheDocument();
    expect(screen.queryByRole("button")).not.toBeInTheDocument();
  });

  it("loads only the recording's metadata, with credentials, and stops playing when it goes", () => {
    const pause = vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(() => {});
    const { unmount } = render(
      <CallCard call={{ status: "completed", durationSeconds: "65", recordingUrl: "http://127.0.0.1:4100/r.mp3" }} />,
    );
    const recording = screen.getByRole("group", { name: "Call recording" });
    // The media element has no role of its own; its loading settings are what is checked.
    const audio = recording.querySelector("audio");
    expect(audio).toHaveAttribute("preload", "metadata");
    expect(audio).toHaveAttribute("crossorigin", "use-credentials");
    expect(within(recording).getByRole("timer", { name: "Position" })).toHaveTextContent("0:00 / 1:05");
    expect(screen.getByRole("button", { name: "Play recording" })).toBeInTheDocument();
    unmount();
    expect(pause).toHaveBeenCalled();
  });

  it("folds the transcript open with the agent named and callers on the right", async () => {
    render(
      <CallCard
        call={{
          status: "completed",
          transcript: [
            { speaker: "Agent", text: "Hello, how can I help?", timestamp: 0 },
            { speaker: "Caller", text: "I need a quote.", timestamp: 3 },
          ],
        }}
      />,
    );
    expect(screen.queryByText("Hello, how can I help?")).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Show transcript" }));
    expect(screen.getByText("Tessarind")).toBeInTheDocument();
    expect(screen.getByText("I need a quote.").closest("li")).toHaveClass("self-end");
    expect(screen.getByText("Hello, how can I help?").closest("li")).not.toHaveClass("self-end");
    await userEvent.click(screen.getByRole("button", { name: "Hide transcript" }));
    expect(screen.queryByText("I need a quote.")).not.toBeInTheDocument();
  });
});
