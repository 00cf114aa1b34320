/**
 * The page's side of the native command channel.
 *
 * The desktop shell injects `window.__TESSARIND__` into its own app-protocol pages:
 *
 *   invoke(command: string, args?: object): Promise<unknown>
 *   listen(event: string, callback: (payload: unknown) => void): () => void   // returns unlisten
 *
 * Commands are named "plugin:<module>|<command>", e.g. "plugin:shell|open" with
 * `{ path }`, "plugin:updater|check" (answers null or `{ rid, version, currentVersion,
 * date, body }`), "plugin:updater|download_and_install" with `{ rid, onEvent }`. A function
 * among the arguments is a channel: the shell calls it with each progress payload,
 * `{ event: "Started", data: { contentLength?: number } }`,
 * `{ event: "Progress", data: { chunkLength: number } }` or `{ event: "Finished" }`.
 *
 * The window header is the drag region (`data-tessarind-drag-region`): a press on it sends
 * "plugin:window|start_dragging", a double click "plugin:window|internal_toggle_maximize".
 *
 * Pages without the bridge (a browser, the hosted copy) get a rejected invoke and a no-op
 * listen, so callers fall back to plain web behaviour.
 */
export interface DesktopBridge {
  invoke(command: string, args?: object): Promise<unknown>;
  listen(event: string, callback: (payload: unknown) => void): () => void;
}

declare global {
  interface Window {
    __TESSARIND__?: DesktopBridge;
    __TESSARIND_INTERNALS__?: unknown;
  }
}

export function bridge(): DesktopBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__TESSARIND__;
}

export function invoke(command: string, args?: object): Promise<unknown> {
  const b = bridge();
  if (!b) return Promise.reject(new Error("The desktop command channel is not available"));
  return b.invoke(command, args);
}

export function listen(event: string, handler: (payload: unknown) => void): () => void {
  const b = bridge();
  return b ? b.listen(event, handler) : () => {};
}
