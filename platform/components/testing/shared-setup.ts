// Files of the shared test project run one after another in the same jsdom:
// each starts from an empty page, empty storage, real timers and no spies left
// by the file before it.
import { vi } from "vitest";

vi.useRealTimers();
vi.restoreAllMocks();
if (typeof document !== "undefined") {
  document.body.innerHTML = "";
  document.documentElement.removeAttribute("class");
  document.documentElement.removeAttribute("style");
  window.localStorage.clear();
  window.sessionStorage.clear();
  window.history.replaceState(null, "", "/");
}
