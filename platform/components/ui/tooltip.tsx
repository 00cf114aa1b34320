import type { ReactNode } from "react";
import { Tooltip as Primitive } from "radix-ui";

/** A short hint over its one child, shown on hover and on keyboard focus. */
export function Tooltip(props: {
  content: ReactNode;
  children: ReactNode;
  side?: "top" | "bottom" | "left" | "right";
}) {
  return (
    <Primitive.Provider delayDuration={300}>
      <Primitive.Root>
        <Primitive.Trigger asChild>{props.children}</Primitive.Trigger>
        <Primitive.Portal>
          <Primitive.Content
            side={props.side}
            sideOffset={4}
            className="z-50 max-w-sm rounded bg-foreground px-2 py-1 text-xs break-words text-background shadow"
          >
            {props.content}
          </Primitive.Content>
        </Primitive.Portal>
      </Primitive.Root>
    </Primitive.Provider>
  );
}
