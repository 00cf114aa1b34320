import { beforeEach, describe, expect, it, vi } from "vitest";
import { createVoicePreview, type PreviewAudio } from "./voice-preview";

/** An audio element whose loading the test finishes by hand. */
class FakeAudio implements PreviewAudio {
  listeners: Record<string, (() => void)[]> = {};
  paused = true;
  src: string | null;
  settle!: { resolve: () => void; reject: (error: Error) => void };
  constructor(src: string) {
    this.src = src;
  }
  play() {
    this.paused = false;
    return new Promise<void>((resolve, reject) => (this.settle = { resolve, reject }));
  }
  pause() {
    this.paused = true;
  }
  addEventListener(type: string, listener: () => void) {
    (this.listeners[type] ??= []).push(listener);
  }
  removeAttribute() {
    this.src = null;
  }
  load() {}
  emit(type: "ended" | "error") {
    for (const listener of this.listeners[type] ?? []) listener();
  }
}

let made: FakeAudio[];
let changes: (string | null)[];
let errors: number;
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

function preview() {
  return createVoicePreview({
    createAudio: (src) => {
      const audio = new FakeAudio(src);
      made.push(audio);
      return audio;
    },
    onPlayingChange: (id) => changes.push(id),
    onError: () => errors++,
  });
}

beforeEach(() => {
  made = [];
  changes = [];
  errors = 0;
});

describe("voice preview", () => {
  it("plays one sample at a time: Coral pressed while Ash plays stops Ash", async () => {
    const p = preview();
    p.toggle("ash");
    await flush();
    p.toggle("coral");
    await flush();
    const [ash, coral] = made;
    expect(ash.paused).toBe(true);
    expect(ash.src).toBeNull();
    expect(coral.src).toBe("/audio/voices/coral.mp3");
    expect(coral.paused).toBe(false);
    expect(p.playing()).toBe("coral");
  });

  it("pressing the playing voice again only stops it", async () => {
    const p = preview();
    p.toggle("coral");
    await flush();
    p.toggle("coral");
    await flush();
    expect(made).toHaveLength(1);
    expect(made[0].paused).toBe(true);
    expect(p.playing()).toBeNull();
    expect(changes).toEqual(["coral", null]);
  });

  it("clears the playing voice when the sample ends", async () => {
    const p = preview();
    p.toggle("sage");
    await flush();
    made[0].emit("ended");
    expect(p.playing()).toBeNull();
    expect(errors).toBe(0);
  });

  it.each([
    ["the element reports an error", (audio: FakeAudio) => audio.emit("error")],
    ["play() is refused", (audio: FakeAudio) => audio.settle.reject(new Error("NotSupportedError"))],
  ])("a sample that cannot load clears the state and reports once: %s", async (_name, fail) => {
    const p = preview();
    p.toggle("verse");
    await flush();
    fail(made[0]);
    await flush();
    expect(p.playing()).toBeNull();
    expect(errors).toBe(1);
  });

  it("a stopped sample's late failure or end touches neither the error notice nor the sample that replaced it", async () => {
    const p = preview();
    p.toggle("ash");
    await flush();
    p.toggle("coral");
    await flush();
    const [ash] = made;
    // A paused element rejects its pending play(); it may also still fire its events.
    ash.settle.reject(new Error("AbortError"));
    ash.emit("error");
    ash.emit("ended");
    await flush();
    expect(errors).toBe(0);
    expect(p.playing()).toBe("coral");
  });

  it("stop ends the playing sample and is harmless when nothing plays", async () => {
    const p = preview();
    p.stop();
    p.toggle("echo");
    await flush();
    p.stop();
    expect(made[0].paused).toBe(true);
    expect(p.playing()).toBeNull();
    expect(changes).toEqual(["echo", null]);
  });

  it("a sample stopped before it started never starts", async () => {
    const p = preview();
    const play = vi.spyOn(FakeAudio.prototype, "play");
    p.toggle("alloy");
    p.stop();
    await flush();
    expect(play).not.toHaveBeenCalled();
    play.mockRestore();
  });
});
