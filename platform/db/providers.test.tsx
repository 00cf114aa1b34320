import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// A stand-in for the protocol client: a connection whose state the test drives.
const sockets = vi.hoisted(() => ({ created: [] as FakePusher[] }));
type Handler = (data: unknown) => void;
class FakePusher {
  options: Record<string, unknown>;
  channels = new Map<
    string,
    {
      name: string;
      handlers: Map<string, Set<Handler>>;
      bind: (e: string, h: Handler) => void;
      unbind: (e: string, h: Handler) => void;
    }
  >();
  stateHandlers = new Set<Handler>();
  disconnected = false;
  connection = {
    state: "connecting",
    bind: (_e: string, h: Handler) => this.stateHandlers.add(h),
    unbind: (_e: string, h: Handler) => this.stateHandlers.delete(h),
  };
  constructor(
    readonly key: string,
    options: Record<string, unknown>,
  ) {
    this.options = options;
    sockets.created.push(this);
  }
  subscribe(name: string) {
    const handlers = new Map<string, Set<Handler>>();
    const channel = {
      name,
      handlers,
      bind: (e: string, h: Handler) => void (handlers.get(e) ?? handlers.set(e, new Set()).get(e)!).add(h),
      unbind: (e: string, h: Handler) => void handlers.get(e)?.delete(h),
    };
    this.channels.set(name, channel);
    return channel;
  }
  channel(name: string) {
    return this.channels.get(name);
  }
  disconnect() {
    this.disconnected = true;
  }
  setState(current: string) {
    this.connection.state = current;
    for (const h of [...this.stateHandlers]) h({ current });
  }
  emit(channel: string, event: string, data: unknown) {
    for (const h of this.channels.get(channel)?.handlers.get(event) ?? []) h(data);
  }
}
vi.mock("pusher-js", () => ({ default: FakePusher }));

const engine = vi.hoisted(() => {
  type Status = { state: string; progress?: number | null; error?: string };
  let status: Status = { state: "syncing", progress: null };
  const listeners = new Set<() => void>();
  return {
    initialSync: vi.fn(async (_signal?: AbortSignal) => {}),
    catchUpSync: vi.fn(async (_signal?: AbortSignal) => {}),
    applySyncEvent: vi.fn(),
    stopSyncQueue: vi.fn(),
    setChannelConnected: vi.fn((_connected: boolean) => false),
    setNetworkOffline: vi.fn(),
    engineStatus: {
      get: () => status,
      set: (next: Status) => {
        status = next;
        for (const l of [...listeners]) l();
      },
      subscribe: (l: () => void) => (listeners.add(l), () => listeners.delete(l)),
    },
  };
});
vi.mock("./engine", () => engine);

const host = vi.hoisted(() => {
  const listeners = new Set<(v: boolean) => void>();
  const state = { leader: false, bound: null as string | null };
  return {
    state,
    setLeader(v: boolean) {
      state.leader = v;
      for (const l of [...listeners]) l(v);
    },
    getIsLeader: () => state.leader,
    onLeaderChange: (l: (v: boolean) => void) => (listeners.add(l), () => listeners.delete(l)),
    boundWorkspaceId: () => state.bound,
    ensureTables: vi.fn(async (id: string) => void (state.bound = id)),
    getDbWorker: () => ({ fake: true }),
    markTiming: () => {},
    storeName: (id: string) => `tessarind-${id}`,
  };
});
vi.mock("./host", () => host);

const deps = vi.hoisted(() => ({
  settings: {
    PUBLIC_PUSHER_KEY: "key",
    PUBLIC_PUSHER_HOST: "127.0.0.1",
    PUBLIC_PUSHER_PORT: 4100,
    PUBLIC_ENABLE_SYNC: true,
  },
  requestChannelAuth: vi.fn(),
}));
vi.mock("./deps", () => deps);

const { SyncProviderStack, workspaceSwitch } = await import("./providers");
const { SyncIndicator } = await import("@/app/layout/SyncIndicator");
const { authorizeChannel, disconnectPusher } = await import("./realtime");

const settle = () => act(async () => void (await new Promise((r) => setTimeout(r, 5))));

beforeEach(() => {
  sockets.created.length = 0;
  host.state.leader = false;
  host.state.bound = null;
  vi.clearAllMocks();
  deps.settings.PUBLIC_PUSHER_KEY = "key";
  engine.engineStatus.set({ state: "syncing", progress: null });
});
afterEach(async () => {
  cleanup();
  await settle();
  disconnectPusher();
});

const renderStack = (enabled = true) =>
  render(
    <SyncProviderStack workspaceId="ws_1" enabled={enabled}>
      <p>signed-in layout</p>
    </SyncProviderStack>,
  );

describe("sync wrappers", () => {
  it("show the layout and start nothing when sync is off", async () => {
    renderStack(false);
    await settle();
    expect(screen.getByText("signed-in layout")).toBeTruthy();
    expect(host.ensureTables).not.toHaveBeenCalled();
    expect(sockets.created).toEqual([]);
  });

  it("show the layout before the store is open", () => {
    host.ensureTables.mockImplementationOnce(() => new Promise(() => {}));
    renderStack();
    expect(screen.getByText("signed-in layout")).toBeTruthy();
  });

  it("keep a follower window off the real-time channel and the sync engine", async () => {
    renderStack();
    await settle();
    expect(sockets.created).toEqual([]);
    expect(engine.initialSync).not.toHaveBeenCalled();
    expect(deps.requestChannelAuth).not.toHaveBeenCalled();
  });

  it("connect and pull once the window leads, and catch up exactly once per reconnect", async () => {
    renderStack();
    await settle();
    act(() => host.setLeader(true));
    await settle();
    expect(engine.initialSync).toHaveBeenCalledTimes(1);
    const [pusher] = sockets.created;
    expect(pusher.key).toBe("key");
    expect(pusher.options).toMatchObject({
      cluster: "mt-1",
      wsHost: "127.0.0.1",
      wsPort: 4100,
      wssPort: 443,
      forceTLS: false,
      enabledTransports: ["ws", "wss"],
      disableStats: true,
    });
    expect([...pusher.channels.keys()]).toEqual(["private-workspace-ws_1"]);

    act(() => pusher.setState("connected"));
    expect(engine.catchUpSync).not.toHaveBeenCalled(); // the first connection needs none
    act(() => pusher.setState("unavailable"));
    act(() => pusher.setState("connecting"));
    act(() => pusher.setState("connected"));
    expect(engine.catchUpSync).toHaveBeenCalledTimes(1);

    const payload = [{ id: "c1" }, { id: "c2" }];
    pusher.emit("private-workspace-ws_1", "sync-event", payload);
    expect(engine.applySyncEvent).toHaveBeenCalledWith(payload);
  });

  it("run without a channel when the key is missing, but still pull", async () => {
    deps.settings.PUBLIC_PUSHER_KEY = "";
    host.state.leader = true;
    renderStack();
    await settle();
    expect(sockets.created).toEqual([]);
    expect(engine.initialSync).toHaveBeenCalledTimes(1);
  });

  it("keep the run going across a remount within one tick, and end it after", async () => {
    host.state.leader = true;
    const first = renderStack();
    await settle();
    first.unmount();
    renderStack();
    await settle();
    expect(engine.initialSync).toHaveBeenCalledTimes(1);
    const signal = engine.initialSync.mock.calls[0][0]!;
    expect(signal.aborted).toBe(false);
    cleanup();
    await settle();
    expect(signal.aborted).toBe(true);
    expect(engine.stopSyncQueue).toHaveBeenCalled();
  });

  it("reload the page when the workspace is not the one whose store is open", async () => {
    host.state.bound = "ws_other";
    host.state.leader = true;
    const reload = vi.spyOn(workspaceSwitch, "reload").mockImplementation(() => {});
    renderStack();
    await settle();
    expect(reload).toHaveBeenCalledTimes(1);
    expect(screen.getByText("signed-in layout")).toBeTruthy();
    expect(host.ensureTables).not.toHaveBeenCalled();
    // No channel for the new workspace while the old workspace's store is open.
    expect(sockets.created).toEqual([]);
    expect(engine.initialSync).not.toHaveBeenCalled();
  });
});

describe("sync indicator in the layout", () => {
  const renderWithIndicator = (enabled = true) =>
    render(
      <SyncProviderStack workspaceId="ws_1" enabled={enabled}>
        <SyncIndicator />
      </SyncProviderStack>,
    );

  it("is absent when sync is off", async () => {
    renderWithIndicator(false);
    await settle();
    expect(screen.queryByRole("status", { name: "Sync" })).toBeNull();
  });

  it("shows the leading engine's state, and Retry starts a new run of the engine", async () => {
    host.state.leader = true;
    renderWithIndicator();
    await settle();
    const indicator = screen.getByRole("status", { name: "Sync" });
    act(() => engine.engineStatus.set({ state: "up-to-date" }));
    expect(indicator.textContent).toBe("Up to date");
    act(() => engine.engineStatus.set({ state: "failed", error: "disk full" }));
    expect(indicator.textContent).toContain("disk full");

    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    await settle();
    expect(engine.initialSync).toHaveBeenCalledTimes(2);
    const [[first], [second]] = engine.initialSync.mock.calls;
    expect(first!.aborted).toBe(true);
    expect(second!.aborted).toBe(false);
  });
});

describe("channel authorisation", () => {
  it.each([
    ["an answer with a body", async () => ({ data: { auth: "key:sig" }, error: null }), null, { auth: "key:sig" }],
    ["an error answer", async () => ({ data: null, error: new Error("403") }), "Channel auth failed", null],
    ["an empty answer", async () => ({ data: null, error: null }), "Channel auth failed", null],
    ["a thrown error", async () => Promise.reject(new Error("offline")), "offline", null],
  ])("hands the protocol client %s", async (_name, authorize, errorText, data) => {
    const callback = vi.fn();
    await authorizeChannel({ channelName: "private-workspace-ws_1", socketId: "1.2" }, callback, authorize);
    const [error, authData] = callback.mock.calls[0];
    expect(error?.message ?? null).toBe(errorText);
    expect(authData).toEqual(data);
  });
});
