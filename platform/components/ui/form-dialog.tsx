import { useEffect, useRef, useState, type FormEvent, type KeyboardEvent, type ReactNode } from "react";
import { Dialog } from "radix-ui";
import { X } from "lucide-react";
import { isMac } from "@/app/shortcuts";
import { Button } from "./button";
import { cn } from "./cn";
import { Tooltip } from "./tooltip";

const WIDTHS = { sm: "max-w-sm", md: "max-w-md", lg: "max-w-lg", xl: "max-w-2xl", wide: "max-w-4xl" } as const;

export type DialogWidth = keyof typeof WIDTHS;

/**
 * The frame every dialog shares: title and description on top, a body that
 * scrolls on its own when it is taller than the window, and an optional footer.
 * While `locked`, neither Escape, a click outside nor the close button closes it.
 */
export function DialogShell(props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  /** The description only for screen readers, when the title says it all on screen. */
  hideDescription?: boolean;
  children: ReactNode;
  footer?: ReactNode;
  width?: DialogWidth;
  locked?: boolean;
  /** The top-right close button; dialogs with a Cancel button may leave it out. */
  closeButton?: boolean;
  onEscapeKeyDown?: (event: globalThis.KeyboardEvent) => void;
  className?: string;
}) {
  const { locked } = props;
  return (
    <Dialog.Root open={props.open} onOpenChange={(open) => (open || !locked) && props.onOpenChange(open)}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content
          {...(props.description ? {} : { "aria-describedby": undefined })}
          onEscapeKeyDown={(event) => {
            props.onEscapeKeyDown?.(event);
            if (locked) event.preventDefault();
          }}
          onPointerDownOutside={(event) => locked && event.preventDefault()}
          onInteractOutside={(event) => locked && event.preventDefault()}
          className={cn(
            "fixed top-1/2 left-1/2 z-50 flex max-h-[90vh] w-[calc(100%-2rem)] -translate-x-1/2 -translate-y-1/2 flex-col rounded-xl border border-border bg-panel text-foreground shadow-xl",
            WIDTHS[props.width ?? "md"],
            props.className,
          )}
        >
          <div className="flex items-start gap-4 px-6 pt-6">
            <div className="min-w-0 flex-1">
              <Dialog.Title className="text-lg font-semibold">{props.title}</Dialog.Title>
              {props.description && (
                <Dialog.Description
                  className={cn("mt-1 text-sm text-muted-foreground", props.hideDescription && "sr-only")}
                >
                  {props.description}
                </Dialog.Description>
              )}
            </div>
            {props.closeButton && (
              <Dialog.Close asChild>
                <Button variant="ghost" size="icon" aria-label="Close" disabled={locked} className="-mt-1 -mr-2">
                  <X />
                </Button>
              </Dialog.Close>
            )}
          </div>
          {props.children}
          {props.footer && (
            <div className="flex items-center justify-end gap-2 border-t border-border px-6 py-4">{props.footer}</div>
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

/** "Mod+Enter" as this keyboard writes it. */
export function shortcutKeys(keys: string) {
  return keys.replace("Mod+", isMac ? "⌘" : "Ctrl+").replace("Enter", isMac ? "↵" : "Enter");
}

/**
 * A dialog that asks for a few fields and sends them: Enter in a field or Mod+Enter
 * anywhere submits, once. While `onSubmit` runs the submit button reads `busyLabel`
 * and the dialog cannot be closed; the caller closes it when the work succeeded.
 */
export function FormDialog(props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  hideDescription?: boolean;
  children: ReactNode;
  onSubmit: () => unknown;
  submitLabel: string;
  busyLabel?: string;
  /** False keeps the submit button disabled (missing or invalid input). */
  canSubmit?: boolean;
  /** The caller's own work in flight, beside the dialog's. */
  busy?: boolean;
  /** Names the submit action in its Mod+Enter tooltip. */
  shortcutText?: string;
  cancelLabel?: string;
  submitVariant?: "primary" | "destructive";
  width?: DialogWidth;
  onEscapeKeyDown?: (event: globalThis.KeyboardEvent) => void;
  /** Left of the buttons in the footer. */
  footerStart?: ReactNode;
  bodyClassName?: string;
}) {
  const [running, setRunning] = useState(false);
  // The flag a second key press sees before React has re-rendered.
  const runningRef = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const busy = running || !!props.busy;
  const canSubmit = props.canSubmit ?? true;

  const submit = async () => {
    if (runningRef.current || props.busy || !canSubmit) return;
    runningRef.current = true;
    setRunning(true);
    try {
      await props.onSubmit();
    } finally {
      runningRef.current = false;
      if (mounted.current) setRunning(false);
    }
  };

  const onFormSubmit = (event: FormEvent) => {
    event.preventDefault();
    // React passes a portal's events up to the page under it: a form the dialog sits in must not see this one.
    event.stopPropagation();
    // A submit of a form inside the fields (a popover's, a nested editor's) is not ours.
    if (event.target !== event.currentTarget) return;
    void submit();
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter" && (event.metaKey || event.ctrlKey) && !event.nativeEvent.isComposing) {
      event.preventDefault();
      event.stopPropagation();
      void submit();
    }
  };

  const submitButton = (
    <Button type="submit" variant={props.submitVariant ?? "primary"} disabled={busy || !canSubmit}>
      {busy && props.busyLabel ? props.busyLabel : props.submitLabel}
    </Button>
  );

  return (
    <DialogShell
      open={props.open}
      onOpenChange={props.onOpenChange}
      title={props.title}
      description={props.description}
      hideDescription={props.hideDescription}
      width={props.width}
      locked={busy}
      onEscapeKeyDown={props.onEscapeKeyDown}
    >
      <form className="flex min-h-0 flex-1 flex-col" onSubmit={onFormSubmit} onKeyDown={onKeyDown} noValidate>
        <div className={cn("flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-6 py-5", props.bodyClassName)}>
          {props.children}
        </div>
        <div className="flex items-center justify-end gap-2 border-t border-border px-6 py-4">
          {props.footerStart && <div className="mr-auto">{props.footerStart}</div>}
          <Button variant="outline" disabled={busy} onClick={() => props.onOpenChange(false)}>
            {props.cancelLabel ?? "Cancel"}
          </Button>
          <Tooltip
            content={
              <>
                {props.shortcutText ?? props.submitLabel}{" "}
                <kbd className="ml-1 opacity-70">{shortcutKeys("Mod+Enter")}</kbd>
              </>
            }
          >
            {submitButton}
          </Tooltip>
        </div>
      </form>
    </DialogShell>
  );
}
