import { describe, expect, it, vi } from "vitest";

vi.mock("@/app/auth/auth-client", () => ({ authClient: {} }));
import { switchWorkspace } from "./switch-workspace";

function fakes(error: { message?: string } | null) {
  const calls: string[] = [];
  return {
    calls,
    deps: {
      setActive: vi.fn(async (id: string) => {
        calls.push(`set-active ${id}`);
        return { error };
      }),
      queryClient: { resetQueries: vi.fn(async () => void calls.push("reset cache")) },
      replaceAddress: vi.fn((href: string) => void calls.push(`address ${href}`)),
      router: {
        invalidate: vi.fn(async () => void calls.push("reload route")),
        navigate: vi.fn(
          async ({ to, replace }: { to: string; replace: boolean }) =>
            void calls.push(`go ${to} ${replace ? "replacing" : "pushing"}`),
        ),
      },
    },
  };
}

describe("switchWorkspace", () => {
  it("sets the workspace active, then resets the cache, then reloads the route", async () => {
    const { calls, deps } = fakes(null);
    await switchWorkspace("org_2", deps);
    expect(calls).toEqual(["set-active org_2", "reset cache", "reload route"]);
  });

  it("shows the destination address before resetting, and routes there only with the new cache", async () => {
    const { calls, deps } = fakes(null);
    await switchWorkspace("org_3", deps, { then: "/" });
    expect(calls).toEqual(["set-active org_3", "address /", "reset cache", "go / replacing"]);
  });

  it("leaves the cache and route alone when the service refuses", async () => {
    const { calls, deps } = fakes({ message: "You are not a member of this workspace" });
    await expect(switchWorkspace("org_9", deps)).rejects.toThrow("You are not a member of this workspace");
    expect(calls).toEqual(["set-active org_9"]);
  });
});
