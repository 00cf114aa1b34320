import { describe, expect, it } from "vitest";
import { isLeaderChange, keepOnLeader, quietLeaderChanges, rerunOnLeaderChange } from "./leader";

const LEADER_CHANGED = "Leader changed, pending operation in indeterminate state";

/** A client whose leader can be made to change, as the engine's client tells it. */
function fakeClient() {
  const listeners = new Set<() => void>();
  let connected: Promise<void> = Promise.resolve();
  let connect = () => {};
  return {
    onLeaderChange(listener: () => void) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    get waitReady() {
      return connected;
    },
    /** The old leader is gone; the new one connects when `connectNewLeader` is called. */
    changeLeader() {
      connected = new Promise((resolve) => (connect = resolve));
      for (const listener of [...listeners]) listener();
    },
    connectNewLeader: () => connect(),
    listening: () => listeners.size,
  };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("work cut off by a leader change", () => {
  it("runs again on the new leader once connected, for a rejected run and for one left waiting forever", async () => {
    for (const lostRun of ["rejects", "hangs"] as const) {
      const client = fakeClient();
      const runs: number[] = [];
      const work = () => {
        runs.push(runs.length + 1);
        if (runs.length > 1) return Promise.resolve("answer from the new leader");
        return new Promise<string>((_, reject) => {
          if (lostRun === "rejects") client.onLeaderChange(() => reject(new Error(LEADER_CHANGED)));
        });
      };
      const result = rerunOnLeaderChange(client, work);
      await tick();
      client.changeLeader();
      await tick();
      expect(runs, `${lostRun}: nothing runs before the new leader is connected`).toEqual([1]);
      client.connectNewLeader();
      await expect(result).resolves.toBe("answer from the new leader");
      expect(runs).toEqual([1, 2]);
    }
  });

  it("passes other errors on at once and stops listening once settled", async () => {
    const client = fakeClient();
    await expect(rerunOnLeaderChange(client, () => Promise.reject(new Error("syntax error")))).rejects.toThrow(
      "syntax error",
    );
    await expect(rerunOnLeaderChange(client, () => Promise.resolve(7))).resolves.toBe(7);
    expect(client.listening()).toBe(0);
  });

  it("gives up with the leader change's error after as many runs as it allows", async () => {
    const client = fakeClient();
    let runs = 0;
    const result = rerunOnLeaderChange(client, () => (runs++, Promise.reject(new Error(LEADER_CHANGED))), 3);
    await expect(result).rejects.toThrow(LEADER_CHANGED);
    expect(runs).toBe(3);
  });

  it("wraps the client's exclusive step, through which every statement and transaction passes", async () => {
    let calls = 0;
    const client = {
      ...fakeClient(),
      _runExclusiveTransaction<T>(fn: () => Promise<T>): Promise<T> {
        calls++;
        return calls === 1 ? Promise.reject(new Error(LEADER_CHANGED)) : fn();
      },
    };
    keepOnLeader(client);
    await expect(client._runExclusiveTransaction(async () => "done")).resolves.toBe("done");
    expect(calls).toBe(2);
  });

  it.each([
    [new Error(LEADER_CHANGED), true],
    [new Error("relation does not exist"), false],
    [LEADER_CHANGED, false],
  ])("%s is a leader change: %s", (error, expected) => expect(isLeaderChange(error)).toBe(expected));

  it("keeps the client's own unanswered asks of a lost leader out of the page's errors, and nothing else", () => {
    const page = new EventTarget();
    quietLeaderChanges(page as unknown as Window);
    const rejected = (reason: unknown) => {
      const event = Object.assign(new Event("unhandledrejection", { cancelable: true }), { reason });
      page.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(rejected(new Error(LEADER_CHANGED))).toBe(true);
    expect(rejected(new Error("relation does not exist"))).toBe(false);
  });
});
