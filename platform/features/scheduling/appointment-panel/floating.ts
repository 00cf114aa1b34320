// Where the floating panel sits: beside the pointer that opened it, dragged by its
// header within the window, or docked against the left or right edge.
import { useCallback, useEffect, useRef, useState, type PointerEvent } from "react";
import type { PanelAnchor } from "./store";

export const PANEL_WIDTH = 420;
const MAX_HEIGHT = 560;
const MARGIN = 8;
/** A drag let go this close to a side docks the panel there. */
const DOCK_DISTANCE = 24;

export type Dock = "left" | "right" | null;

export function panelHeight(windowHeight: number) {
  return Math.min(MAX_HEIGHT, Math.round(windowHeight * 0.6));
}

/** Beside the pointer (right of it, else left), or centred at the top; always inside the window. */
export function initialPosition(anchor: PanelAnchor | undefined, size: { width: number; height: number }) {
  const height = panelHeight(size.height);
  if (!anchor) return { x: Math.max(MARGIN, (size.width - PANEL_WIDTH) / 2), y: 64 };
  const right = anchor.x + 16;
  const x = right + PANEL_WIDTH + MARGIN <= size.width ? right : anchor.x - 16 - PANEL_WIDTH;
  return clamp({ x, y: anchor.y - 40 }, size, height);
}

export function clamp(point: { x: number; y: number }, size: { width: number; height: number }, height: number) {
  return {
    x: Math.min(Math.max(MARGIN, point.x), Math.max(MARGIN, size.width - PANEL_WIDTH - MARGIN)),
    y: Math.min(Math.max(MARGIN, point.y), Math.max(MARGIN, size.height - height - MARGIN)),
  };
}

export function dockOf(x: number, windowWidth: number): Dock {
  if (x <= MARGIN + DOCK_DISTANCE) return "left";
  if (x + PANEL_WIDTH >= windowWidth - MARGIN - DOCK_DISTANCE) return "right";
  return null;
}

const windowSize = () => ({ width: window.innerWidth, height: window.innerHeight });

export function useFloatingPanel(anchor: PanelAnchor | undefined) {
  const [position, setPosition] = useState(() => initialPosition(anchor, windowSize()));
  const [dock, setDock] = useState<Dock>(null);
  const [height, setHeight] = useState(() => panelHeight(window.innerHeight));
  const drag = useRef<{ dx: number; dy: number; id: number } | null>(null);

  useEffect(() => {
    const resize = () => {
      const h = panelHeight(window.innerHeight);
      setHeight(h);
      setPosition((p) => clamp(p, windowSize(), h));
    };
    window.addEventListener("resize", resize);
    return () => window.removeEventListener("resize", resize);
  }, []);

  const onPointerDown = useCallback((event: PointerEvent<HTMLElement>) => {
    // Events from popups opened in the header (its type list) reach it through React's tree
    // though they happen elsewhere on the page: only a press on the header itself drags.
    const target = event.target as HTMLElement;
    if (event.button !== 0 || !event.currentTarget.contains(target)) return;
    if (target.closest("button, [role=combobox], input")) return;
    const rect = event.currentTarget.parentElement!.getBoundingClientRect();
    drag.current = { dx: event.clientX - rect.left, dy: event.clientY - rect.top, id: event.pointerId };
    event.currentTarget.setPointerCapture?.(event.pointerId);
    setDock(null);
    setPosition({ x: rect.left, y: rect.top });
  }, []);
  const onPointerMove = useCallback(
    (event: PointerEvent<HTMLElement>) => {
      const d = drag.current;
      if (!d || d.id !== event.pointerId) return;
      setPosition(clamp({ x: event.clientX - d.dx, y: event.clientY - d.dy }, windowSize(), height));
    },
    [height],
  );
  const onPointerUp = useCallback((event: PointerEvent<HTMLElement>) => {
    const d = drag.current;
    if (!d || d.id !== event.pointerId) return;
    drag.current = null;
    setDock(dockOf(event.clientX - d.dx, window.innerWidth));
  }, []);

  const style =
    dock === "left"
      ? { left: MARGIN, top: MARGIN, bottom: MARGIN, width: PANEL_WIDTH }
      : dock === "right"
        ? { right: MARGIN, top: MARGIN, bottom: MARGIN, width: PANEL_WIDTH }
        : { left: position.x, top: position.y, width: PANEL_WIDTH, maxHeight: height };

  return {
    style,
    dock,
    setDock,
    handle: { onPointerDown, onPointerMove, onPointerUp, onPointerCancel: onPointerUp },
  };
}
