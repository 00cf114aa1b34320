import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Mail, MoreHorizontal, Phone, Plus } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { Badge } from "@/components/ui/card";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import type { PhoneNumber } from "@/features/channels/channels";
import { EditChannelDialog } from "@/features/inboxes/EditChannelDialog";
import { SettingsSection } from "@/features/settings/SettingsSection";
import { AddChannelDialog } from "@/features/outbound/AddChannelDialog";
import type { OutboundSender } from "@/features/outbound/types";
import { listedSenders, senderLabel, senderPreferenceLabel } from "./outbound-settings";

/** The addresses and numbers the outbound sends from; each change is sent at once. */
export function ChannelsSection({ outboundId, canEdit }: { outboundId: string; canEdit: boolean }) {
  const queryClient = useQueryClient();
  const sendersQuery = useQuery(queries.outbounds.senders(outboundId));
  const numbers = (useQuery(queries.channelPhoneNumbers.get()).data ?? []) as PhoneNumber[];
  const senders = listedSenders((sendersQuery.data ?? []) as OutboundSender[]);
  const [adding, setAdding] = useState(false);
  const [editing, setEditing] = useState<OutboundSender | null>(null);
  const [archiving, setArchiving] = useState<OutboundSender | null>(null);

  const archive = async () => {
    if (!archiving) return;
    try {
      await mutations.outbounds.senders.archive({ outboundId, senderId: archiving.id });
      toast.success("Channel archived");
    } catch {
      toast.error("Failed to archive channel");
    } finally {
      await queryClient.invalidateQueries({ queryKey: queryKeys.outbounds.senders(outboundId) });
    }
  };

  return (
    <SettingsSection
      title="Channels"
      description="Email addresses and phone numbers used to reach contacts"
      action={
        canEdit && (
          <Button size="sm" variant="outline" onClick={() => setAdding(true)}>
            <Plus className="size-4" /> Add
          </Button>
        )
      }
    >
      {sendersQuery.isError ? (
        <QueryErrorState error={sendersQuery.error} onRetry={() => void sendersQuery.refetch()} />
      ) : sendersQuery.isPending ? (
        <p className="px-4 py-6 text-center text-sm text-muted-foreground">Loading…</p>
      ) : senders.length === 0 ? (
        <div className="flex flex-col items-center gap-1 px-4 py-6 text-center">
          <p className="text-sm font-medium">No channels configured</p>
          <p className="text-sm text-muted-foreground">Add an email or phone number for the agent to reach contacts</p>
          {canEdit && (
            <button
              type="button"
              className="mt-2 text-sm font-medium text-primary hover:underline"
              onClick={() => setAdding(true)}
            >
              Add channel
            </button>
          )}
        </div>
      ) : (
        senders.map((sender) => {
          const label = senderLabel(sender, numbers);
          const Icon = sender.type === "phone" ? Phone : Mail;
          return (
            <div key={sender.id} className="flex items-center gap-3 px-4 py-3">
              <Icon className="size-4 shrink-0 text-muted-foreground" aria-hidden />
              <div className="min-w-0 flex-1">
                <p className="truncate text-sm font-medium">{label}</p>
                {sender.type === "phone" && (
                  <p className="text-xs text-muted-foreground">{senderPreferenceLabel(sender.channelPreference)}</p>
                )}
              </div>
              {sender.status === "archiving" && (
                <Badge className="bg-amber-500/15 text-amber-700 dark:text-amber-400">Archiving</Badge>
              )}
              {canEdit && sender.status === "active" && (
                <DropdownMenu>
                  <DropdownMenuTrigger asChild>
                    <Button variant="ghost" size="icon" aria-label={`${label} menu`}>
                      <MoreHorizontal />
                    </Button>
                  </DropdownMenuTrigger>
                  <DropdownMenuContent align="end">
                    <DropdownMenuItem onSelect={() => setEditing(sender)}>Edit</DropdownMenuItem>
                    <DropdownMenuItem destructive onSelect={() => setArchiving(sender)}>
                      Archive
                    </DropdownMenuItem>
                  </DropdownMenuContent>
                </DropdownMenu>
              )}
            </div>
          );
        })
      )}
      <AddChannelDialog variant="settings" outboundId={outboundId} open={adding} onOpenChange={setAdding} />
      <EditChannelDialog outboundId={outboundId} sender={editing} onOpenChange={(open) => !open && setEditing(null)} />
      <ConfirmDialog
        open={archiving !== null}
        onOpenChange={(open) => !open && setArchiving(null)}
        title="Archive Channel"
        description="The agent will continue replying to incoming messages on this channel but won't send new outbound messages. The channel will be fully removed after a 7-day archiving period."
        confirmLabel="Archive"
        busyLabel="Archiving..."
        onConfirm={archive}
      />
    </SettingsSection>
  );
}
