import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installExternalLinkHandler, isExternalAddress } from "./external-links";

describe("external addresses", () => {
  const page = "http://127.0.0.1:4000/contacts";
  it.each([
    ["mailto:a@b.c", true],
    ["tel:+15551234", true],
    ["https://tessarind.com/terms", true],
    ["http://127.0.0.1:4100/latest.json", true], // another port is another origin
    ["http://127.0.0.1:4000/tasks", false],
    ["/tasks", false],
    ["tasks", false],
    ["tessarind://open", false],
    ["javascript:alert(1)", false],
  ])("%s → external: %s", (href, external) => {
    expect(isExternalAddress(href, page)).toBe(external);
  });
});

describe("capture-phase link handler", () => {
  let open: ReturnType<typeof vi.fn<(href: string) => void>>;
  let uninstall: () => void;
  let bodyClicks: number;
  const onBody = () => bodyClicks++;

  beforeEach(() => {
    open = vi.fn<(href: string) => void>();
    bodyClicks = 0;
    uninstall = installExternalLinkHandler(window, open);
    document.body.addEventListener("click", onBody);
  });
  afterEach(() => {
    uninstall();
    document.body.removeEventListener("click", onBody);
    document.body.innerHTML = "";
  });

  const link = (attrs: Record<string, string>, inner = "<span>go</span>") => {
    const a = document.createElement("a");
    for (const [k, v] of Object.entries(attrs)) a.setAttribute(k, v);
    a.innerHTML = inner;
    document.body.append(a);
    return a;
  };
  const click = (el: Element, init: MouseEventInit = {}) => {
    const event = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...init });
    el.dispatchEvent(event);
    return event;
  };

  it("opens an external target=_blank link once and hides the click from the host's body script", () => {
    const a = link({ href: "https://tessarind.com", target: "_blank" });
    const event = click(a.querySelector("span")!);
    expect(open).toHaveBeenCalledTimes(1);
    expect(open).toHaveBeenCalledWith("https://tessarind.com");
    expect(event.defaultPrevented).toBe(true);
    expect(bodyClicks).toBe(0);
  });

  it.each([
    ["a download link", { href: "https://tessarind.com/a.pdf", download: "" }, {}],
    ["a middle click", { href: "https://tessarind.com" }, { button: 1 }],
    ["an internal link", { href: "/tasks" }, {}],
  ])("leaves %s alone", (_name, attrs, init) => {
    const event = click(link(attrs), init);
    expect(open).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(false);
  });

  it("ignores a click whose default action is already suppressed", () => {
    const a = link({ href: "mailto:x@y.z" });
    a.addEventListener("click", (e) => e.preventDefault(), { capture: true });
    const event = new MouseEvent("click", { bubbles: true, cancelable: true });
    event.preventDefault();
    a.dispatchEvent(event);
    expect(open).not.toHaveBeenCalled();
  });

  it("turns a ctrl+click on an internal link into a plain click for the router", () => {
    const a = link({ href: "/contacts" });
    const seen: boolean[] = [];
    a.addEventListener("click", (e) => seen.push(e.ctrlKey));
    const event = click(a, { ctrlKey: true });
    expect(event.defaultPrevented).toBe(true);
    expect(seen).toEqual([false]);
    expect(open).not.toHaveBeenCalled();
  });
});
