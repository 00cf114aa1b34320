import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { AgentSettingsSection } from "./AgentSettingsSection";

const notices = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock("@/app/notify", () => ({ toast: notices }));

const API = "http://127.0.0.1:4100";
const server = setupServer();

/** Stands in for the browser's audio element; the test decides how loading goes. */
class FakeAudio {
  static made: FakeAudio[] = [];
  static failLoading = false;
  src: string;
  paused = true;
  private listeners: Record<string, (() => void)[]> = {};
  constructor(src: string) {
    this.src = src;
    FakeAudio.made.push(this);
  }
  play() {
    this.paused = false;
    return FakeAudio.failLoading ? Promise.reject(new Error("NotSupportedError")) : Promise.resolve();
  }
  pause() {
    this.paused = true;
  }
  addEventListener(type: string, listener: () => void) {
    (this.listeners[type] ??= []).push(listener);
  }
  removeAttribute() {
    this.src = "";
  }
  load() {}
}

beforeAll(() => {
  server.listen({ onUnhandledRequest: "error" });
  // Radix measures and captures pointers; jsdom has neither.
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.scrollIntoView ??= () => {};
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
  vi.stubGlobal("Audio", FakeAudio);
});
beforeEach(() => {
  FakeAudio.made = [];
  FakeAudio.failLoading = false;
  notices.success.mockReset();
  notices.error.mockReset();
});
afterEach(() => {
  cleanup();
  server.resetHandlers();
});
afterAll(() => {
  server.close();
  vi.unstubAllGlobals();
});

let leavePage = () => {};

/** Serves a defaults document and records every change sent to it. */
function serve(data: Record<string, unknown>, { refuse = false } = {}) {
  const sent: Record<string, unknown>[] = [];
  let stored = { ...data };
  server.use(
    http.get(`${API}/workspace/preferences/defaults`, () => HttpResponse.json({ id: "wp_1", data: stored })),
    http.patch(`${API}/workspace/preferences/defaults`, async ({ request }) => {
      const body = (await request.json()) as { data: Record<string, unknown> };
      sent.push(body.data);
      if (refuse) return HttpResponse.json({ message: "The agent name cannot be blank" }, { status: 400 });
      stored = { ...stored, ...body.data };
      return HttpResponse.json({ id: "wp_1", data: stored });
    }),
  );
  const view = render(
    <QueryClientProvider client={createQueryClient()}>
      <AgentSettingsSection />
    </QueryClientProvider>,
  );
  leavePage = view.unmount;
  return sent;
}

const voiceButton = () => screen.getByRole("button", { name: /^Agent voice/ });

describe("Agent settings", () => {
  it("shows the defaults when nothing is stored", async () => {
    serve({});
    await waitFor(() => expect(screen.getByLabelText("Agent name")).toHaveValue("Luna"));
    expect(voiceButton()).toHaveTextContent("Marin");
    expect(screen.getByRole("combobox", { name: /Agent tone/ })).toHaveTextContent("Friendly");
    expect(screen.getByRole("button", { name: /Agent languages/ })).toHaveTextContent("English");
  });

  it("shows placeholders for a voice or tone it does not know, and counts the languages", async () => {
    serve({ agentVoice: "nova", agentTone: "grumpy", agentLanguages: ["English", "French", "German"] });
    await waitFor(() => expect(voiceButton()).toHaveTextContent("Select a voice"));
    expect(screen.getByRole("combobox", { name: /Agent tone/ })).toHaveTextContent("Select a tone");
    expect(screen.getByRole("button", { name: /Agent languages/ })).toHaveTextContent("English + 2 more");
  });

  it("saves the agent name trimmed, and sends nothing when leaving it unchanged", async () => {
    const sent = serve({ agentName: "Luna" });
    const field = screen.getByLabelText("Agent name");
    await waitFor(() => expect(field).toHaveValue("Luna"));
    await userEvent.click(field);
    await userEvent.tab();
    expect(sent).toEqual([]);

    await userEvent.clear(field);
    await userEvent.type(field, "  Nova  {Enter}");
    await waitFor(() => expect(sent).toEqual([{ agentName: "Nova" }]));
    expect(field).toHaveValue("Nova");
    expect(field).not.toHaveFocus();
  });

  it("puts the stored name back when the service refuses the new one", async () => {
    const sent = serve({ agentName: "Luna" }, { refuse: true });
    const field = screen.getByLabelText("Agent name");
    await waitFor(() => expect(field).toHaveValue("Luna"));
    await userEvent.clear(field);
    await userEvent.tab();
    await waitFor(() => expect(sent).toEqual([{ agentName: "" }]));
    await waitFor(() => expect(field).toHaveValue("Luna"));
    expect(notices.error).toHaveBeenCalledWith("Failed to update preferences.");
  });

  it("choosing a voice saves it and closes the menu while its sample plays on", async () => {
    const sent = serve({ agentVoice: "marin" });
    await waitFor(() => expect(voiceButton()).toHaveTextContent("Marin"));
    await userEvent.click(voiceButton());
    await userEvent.click(screen.getByRole("button", { name: "Play Coral preview" }));
    expect(FakeAudio.made.map((a) => a.src)).toEqual(["/audio/voices/coral.mp3"]);
    expect(screen.getByRole("button", { name: "Stop Coral preview" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /^Marin/ })).toHaveAttribute("aria-pressed", "true");

    await userEvent.click(screen.getByRole("button", { name: /^Coral/ }));
    await waitFor(() => expect(sent).toEqual([{ agentVoice: "coral" }]));
    expect(screen.queryByRole("list", { name: "Voices" })).toBeNull();
    expect(voiceButton()).toHaveTextContent("Coral");
    expect(FakeAudio.made[0].paused).toBe(false);
  });

  it("closing the menu with Escape stops the sample; previewing never changes the voice", async () => {
    const sent = serve({ agentVoice: "marin" });
    await waitFor(() => expect(voiceButton()).toHaveTextContent("Marin"));
    await userEvent.click(voiceButton());
    await userEvent.click(screen.getByRole("button", { name: "Play Ash preview" }));
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("list", { name: "Voices" })).toBeNull();
    expect(FakeAudio.made[0].paused).toBe(true);
    expect(sent).toEqual([]);
  });

  it("leaving the page stops a sample that plays on after its voice was chosen", async () => {
    serve({ agentVoice: "marin" });
    await waitFor(() => expect(voiceButton()).toHaveTextContent("Marin"));
    await userEvent.click(voiceButton());
    await userEvent.click(screen.getByRole("button", { name: "Play Verse preview" }));
    await userEvent.click(screen.getByRole("button", { name: /^Verse/ }));
    expect(FakeAudio.made[0].paused).toBe(false);
    leavePage();
    expect(FakeAudio.made[0].paused).toBe(true);
  });

  it("a sample that cannot be played says so and shows its play button again", async () => {
    serve({});
    FakeAudio.failLoading = true;
    await userEvent.click(voiceButton());
    await userEvent.click(screen.getByRole("button", { name: "Play Sage preview" }));
    await waitFor(() => expect(notices.error).toHaveBeenCalledWith("Could not load voice preview"));
    expect(screen.getByRole("button", { name: "Play Sage preview" })).toBeInTheDocument();
  });

  it("keeps English ticked and first while other languages come and go", async () => {
    const sent = serve({ agentLanguages: ["English", "French"] });
    await waitFor(() =>
      expect(screen.getByRole("button", { name: /Agent languages/ })).toHaveTextContent("English + 1 more"),
    );
    await userEvent.click(screen.getByRole("button", { name: /Agent languages/ }));
    const english = screen.getByRole("checkbox", { name: "English" });
    expect(english).toBeChecked();
    expect(english).toBeDisabled();

    await userEvent.click(screen.getByRole("checkbox", { name: "French" }));
    await waitFor(() => expect(sent).toEqual([{ agentLanguages: ["English"] }]));
    await userEvent.click(screen.getByRole("checkbox", { name: "Japanese" }));
    await waitFor(() => expect(sent.at(-1)).toEqual({ agentLanguages: ["English", "Japanese"] }));
  });
});
