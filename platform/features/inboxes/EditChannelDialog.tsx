import { useEffect, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { Dialog } from "radix-ui";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { Button } from "@/components/ui/button";
import { Input, Label } from "@/components/ui/input";
import type { ChannelPreference, Receiver } from "./inboxes";

/** Changes a receiver at once, outside the settings page's "Save". */
export function EditChannelDialog(props: {
  inboxId: string;
  receiver: Receiver | null;
  onOpenChange: (open: boolean) => void;
}) {
  const queryClient = useQueryClient();
  const { receiver } = props;
  const [preference, setPreference] = useState<ChannelPreference>("sms_and_voice");
  const [name, setName] = useState("");
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    setPreference(receiver?.channelPreference ?? "sms_and_voice");
    setName(receiver?.fromName ?? "");
  }, [receiver]);
  const isPhone = receiver?.type === "phone";

  const save = async () => {
    if (!receiver) return;
    setBusy(true);
    try {
      await mutations.inboxes.receivers.update({
        inboxId: props.inboxId,
        receiverId: receiver.id,
        ...(isPhone ? { channelPreference: preference } : { fromName: name.trim() === "" ? null : name.trim() }),
      });
      toast.success("Channel updated");
      await queryClient.invalidateQueries({ queryKey: queryKeys.inboxes.receivers(props.inboxId) });
      props.onOpenChange(false);
    } catch {
      toast.error("Failed to update channel");
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog.Root open={receiver !== null} onOpenChange={props.onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 w-full max-w-md -translate-x-1/2 -translate-y-1/2 rounded-xl border border-border bg-panel p-6 text-foreground shadow-xl">
          <Dialog.Title className="text-lg font-semibold">Edit Channel</Dialog.Title>
          <Dialog.Description className="mt-1 text-sm text-muted-foreground">
            {isPhone ? "Change how this phone number is used." : "Change the display name for this email receiver."}
          </Dialog.Description>
          <div className="mt-5 flex flex-col gap-1.5">
            {isPhone ? (
              <>
                <Label htmlFor="edit-channel-usage">Channel Usage</Label>
                <select
                  id="edit-channel-usage"
                  className="h-9 rounded-md border border-border bg-panel px-2 text-sm"
                  value={preference}
                  onChange={(e) => setPreference(e.target.value as ChannelPreference)}
                >
                  <option value="sms_and_voice">SMS & Voice Calls</option>
                  <option value="sms_only">SMS Only</option>
                  <option value="voice_only">Voice Calls Only</option>
                </select>
              </>
            ) : (
              <>
                <Label htmlFor="edit-channel-name">Name</Label>
                <Input
                  id="edit-channel-name"
                  placeholder="Support"
                  value={name}
                  onChange={(e) => setName(e.target.value)}
                />
                <p className="text-xs text-muted-foreground">
                  The display name shown to contacts (e.g. "Support &lt;{receiver?.emailAddress}&gt;")
                </p>
              </>
            )}
          </div>
          <div className="mt-6 flex justify-end gap-2">
            <Button variant="outline" disabled={busy} onClick={() => props.onOpenChange(false)}>
              Cancel
            </Button>
            <Button disabled={busy} onClick={() => void save()}>
              {busy ? "Saving..." : "Save"}
            </Button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
