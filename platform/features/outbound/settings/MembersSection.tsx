import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { MoreHorizontal, Plus } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { Button } from "@/components/ui/button";
import { Badge } from "@/components/ui/card";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { Select } from "@/components/ui/select";
import { AddInboxMemberDialog, memberCandidates } from "@/features/inboxes/AddInboxMemberDialog";
import type { WorkspaceUser } from "@/features/inboxes/inboxes";
import { MemberIdentity } from "@/features/inboxes/MembersSection";
import { SettingsRow, SettingsSection } from "@/features/settings/SettingsSection";
import type { AssignmentStrategy, Outbound, OutboundMember } from "@/features/outbound/types";
import { ASSIGNMENT_STRATEGIES, memberInitials } from "./outbound-settings";
import type { OutboundChange } from "./use-settings-save";

export function MembersSection(props: {
  outbound: Outbound;
  members: readonly OutboundMember[];
  workspaceUsers: readonly WorkspaceUser[];
  /** Owners of the outbound add and remove members. */
  canManage: boolean;
  canEdit: boolean;
  save: (change: OutboundChange) => Promise<void>;
}) {
  const { outbound, members, canManage } = props;
  const [adding, setAdding] = useState(false);
  return (
    <SettingsSection
      title="Members"
      description="Manage the team members who can view and edit this outbound"
      action={
        canManage && (
          <Button size="sm" variant="outline" onClick={() => setAdding(true)}>
            <Plus className="size-4" /> Add
          </Button>
        )
      }
    >
      {members.length === 0 ? (
        <div className="px-4 py-6 text-center">
          <p className="text-sm font-medium">No members</p>
          <p className="text-sm text-muted-foreground">Add team members to collaborate on this outbound</p>
        </div>
      ) : (
        members.map((member) => (
          <MemberRow key={member.id} outboundId={outbound.id} member={member} canManage={canManage} />
        ))
      )}
      <SettingsRow
        label="Assignment strategy"
        description="How tasks are distributed to team members"
        htmlFor="outbound-strategy"
      >
        <Select
          id="outbound-strategy"
          value={outbound.assignmentStrategy ?? ""}
          placeholder="Select strategy"
          disabled={!props.canEdit}
          options={ASSIGNMENT_STRATEGIES}
          onValueChange={(value) => void props.save({ assignmentStrategy: value as AssignmentStrategy })}
        />
      </SettingsRow>
      <AddInboxMemberDialog
        outboundId={outbound.id}
        open={adding}
        onOpenChange={setAdding}
        candidates={memberCandidates(props.workspaceUsers, members)}
      />
    </SettingsSection>
  );
}

function MemberRow(props: { outboundId: string; member: OutboundMember; canManage: boolean }) {
  const queryClient = useQueryClient();
  const { member } = props;
  const [removing, setRemoving] = useState(false);
  const name = member.workspaceUser?.displayName;
  const remove = async () => {
    try {
      await mutations.outbounds.members.remove({ outboundId: props.outboundId, memberId: member.id });
      toast.success("Member removed.");
    } catch {
      toast.error("Failed to remove member.");
    } finally {
      await queryClient.invalidateQueries({ queryKey: queryKeys.outbounds.members(props.outboundId) });
    }
  };
  return (
    <div className="flex items-center gap-3 px-4 py-3">
      <MemberIdentity initials={memberInitials(name)} name={name} email={member.workspaceUser?.email} initialsHidden />
      <Badge className="bg-muted text-foreground">{member.role === "owner" ? "Owner" : "Member"}</Badge>
      {props.canManage && member.role !== "owner" && (
        <>
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button variant="ghost" size="icon" aria-label={`${name || "Member"} menu`}>
                <MoreHorizontal />
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="end">
              <DropdownMenuItem destructive onSelect={() => setRemoving(true)}>
                Remove
              </DropdownMenuItem>
            </DropdownMenuContent>
          </DropdownMenu>
          <ConfirmDialog
            open={removing}
            onOpenChange={setRemoving}
            title="Remove Member"
            description={`Are you sure you want to remove ${name || "this member"} from the outbound? They will no longer be able to edit this campaign.`}
            confirmLabel="Remove"
            busyLabel="Removing..."
            onConfirm={remove}
          />
        </>
      )}
    </div>
  );
}
