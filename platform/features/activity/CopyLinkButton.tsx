import { Link2 } from "lucide-react";
import { Button } from "@/components/ui/button";
import { toast } from "@/app/notify";
import { useShortcut } from "@/app/shortcuts";

export async function copyPageLink(clipboard: Pick<Clipboard, "writeText"> | undefined = navigator.clipboard) {
  try {
    if (!clipboard) throw new Error("no clipboard");
    await clipboard.writeText(window.location.href);
    toast.success("Link copied");
  } catch {
    toast.error("Failed to copy link");
  }
}

/** Copies the address of the open page (mod+.). */
export function CopyLinkButton() {
  useShortcut({ key: ".", mod: true }, () => void copyPageLink());
  return (
    <Button variant="ghost" size="icon" aria-label="Copy link" title="Copy link" onClick={() => void copyPageLink()}>
      <Link2 />
    </Button>
  );
}
