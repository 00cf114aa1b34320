import { invoke } from "./desktop";

/** Whether a link's address must leave the application window. */
export function isExternalAddress(href: string, pageUrl: string): boolean {
  if (/^(mailto|tel):/i.test(href)) return true;
  if (!/^https?:\/\//i.test(href)) return false;
  try {
    return new URL(href, pageUrl).origin !== new URL(pageUrl).origin;
  } catch {
    return false;
  }
}

/** Hands an address to the system's default handler; without a grant the window goes there itself. */
export async function openExternal(href: string, navigate: (href: string) => void = (h) => window.location.assign(h)) {
  try {
    await invoke("plugin:shell|open", { path: href });
  } catch {
    navigate(href);
  }
}

/**
 * Capture-phase click handler for the desktop runtime. It runs before the host's own link
 * script and stops the click there, so one click opens an external address exactly once.
 */
export function installExternalLinkHandler(
  target: Window = window,
  open: (href: string) => void = (href) => void openExternal(href),
): () => void {
  const onClick = (event: MouseEvent) => {
    if (event.defaultPrevented || event.button !== 0) return;
    const start = event.target instanceof Element ? event.target : null;
    const link = start?.closest("a[href]") as HTMLAnchorElement | null;
    if (!link || link.hasAttribute("download")) return;
    const href = link.getAttribute("href") ?? "";
    const external = isExternalAddress(href, target.location.href);
    const modified = event.ctrlKey || event.metaKey;
    if (external) {
      event.preventDefault();
      event.stopPropagation();
      open(href);
      return;
    }
    if (modified) {
      // A modified click would open a new browser window; keep the route in this one.
      event.preventDefault();
      event.stopPropagation();
      link.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 }));
    }
  };
  target.addEventListener("click", onClick, true);
  return () => target.removeEventListener("click", onClick, true);
}
