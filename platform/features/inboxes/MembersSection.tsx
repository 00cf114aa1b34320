import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { Check, MoreHorizontal } from "lucide-react";
import { DropdownMenu as Menu } from "radix-ui";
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
import { memberInitials, ROLE_LABELS, type InboxMember, type InboxRole } from "./inboxes";

const itemClass =
  "flex cursor-default items-center gap-2 rounded px-2 py-1.5 text-sm outline-none select-none data-[highlighted]:bg-accent data-[disabled]:opacity-50";

/** A member's initials, name and e-mail, as the inbox and outbound member lists show them. */
export function MemberIdentity(props: {
  initials: string;
  name: string | null | undefined;
  email: string | null | undefined;
  /** Keeps the initials out of the accessible name where the row's text already says who it is. */
  initialsHidden?: boolean;
}) {
  return (
    <>
      <span
        aria-hidden={props.initialsHidden || undefined}
        className="flex size-8 shrink-0 items-center justify-center rounded-full bg-muted text-xs font-medium"
      >
        {props.initials}
      </span>
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-medium">{props.name || "Unknown user"}</p>
        {props.email && <p className="truncate text-sm text-muted-foreground">{props.email}</p>}
      </div>
    </>
  );
}

function MemberRow(props: { inboxId: string; member: InboxMember; canManage: boolean }) {
  const queryClient = useQueryClient();
  const { member, canManage } = props;
  const [removing, setRemoving] = useState(false);
  const name = member.workspaceUser?.displayName;
  const isOwner = member.role === "owner";
  const refetch = () => queryClient.invalidateQueries({ queryKey: queryKeys.inboxes.members(props.inboxId) });
  const update = async (body: { role: InboxRole } | { canBeAssigned: boolean }) => {
    try {
      await mutations.inboxes.members.update({ inboxId: props.inboxId, memberId: member.id, ...body });
      await refetch();
    } catch {
      toast.error("Failed to update member.");
    }
  };
  const remove = async () => {
    try {
      await mutations.inboxes.members.remove({ inboxId: props.inboxId, memberId: member.id });
      toast.success("Member removed.");
      await refetch();
    } catch {
      toast.error("Failed to remove member.");
    }
  };
  return (
    <div
      role="group"
      aria-label={name || member.workspaceUser?.email || "Member"}
      className="flex items-center gap-3 px-4 py-3"
    >
      <MemberIdentity initials={memberInitials(name)} name={name} email={member.workspaceUser?.email} />
      {!member.canBeAssigned && <Badge className="bg-muted text-muted-foreground">Unassignable</Badge>}
      <Badge className="bg-muted text-foreground">{ROLE_LABELS[member.role] ?? member.role}</Badge>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="ghost" size="icon" aria-label={`${name || "Member"} menu`}>
            <MoreHorizontal />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end">
          <Menu.Sub>
            <Menu.SubTrigger className={itemClass} disabled={!canManage || isOwner}>
              Change role
            </Menu.SubTrigger>
            <Menu.Portal>
              <Menu.SubContent className="z-50 min-w-32 rounded-md border border-border bg-panel p-1 shadow-lg">
                {(["owner", "admin", "member"] as const).map((role) => (
                  <Menu.Item
                    key={role}
                    className={itemClass}
                    disabled={role === "owner" || role === member.role}
                    onSelect={() => void update({ role })}
                  >
                    <Check className={member.role === role ? "size-4" : "size-4 invisible"} />
                    {ROLE_LABELS[role]}
                  </Menu.Item>
                ))}
              </Menu.SubContent>
            </Menu.Portal>
          </Menu.Sub>
          <Menu.Sub>
            <Menu.SubTrigger className={itemClass} disabled={!canManage}>
              Assignment
            </Menu.SubTrigger>
            <Menu.Portal>
              <Menu.SubContent className="z-50 min-w-32 rounded-md border border-border bg-panel p-1 shadow-lg">
                {[true, false].map((on) => (
                  <Menu.Item
                    key={String(on)}
                    className={itemClass}
                    disabled={member.canBeAssigned === on}
                    onSelect={() => void update({ canBeAssigned: on })}
                  >
                    <Check className={member.canBeAssigned === on ? "size-4" : "size-4 invisible"} />
                    {on ? "Enabled" : "Disabled"}
                  </Menu.Item>
                ))}
              </Menu.SubContent>
            </Menu.Portal>
          </Menu.Sub>
          {!isOwner && (
            <DropdownMenuItem destructive disabled={!canManage} onSelect={() => setRemoving(true)}>
              Remove
            </DropdownMenuItem>
          )}
        </DropdownMenuContent>
      </DropdownMenu>
      <ConfirmDialog
        open={removing}
        onOpenChange={setRemoving}
        title="Remove Member"
        description={`Are you sure you want to remove ${name || "this member"} from the inbox? They will no longer be able to handle conversations.`}
        confirmLabel="Remove"
        busyLabel="Removing..."
        onConfirm={remove}
      />
    </div>
  );
}

export function MemberList(props: { inboxId: string; members: readonly InboxMember[]; canManage: boolean }) {
  if (props.members.length === 0)
    return (
      <div className="px-4 py-6 text-center">
        <p className="text-sm font-medium">No members</p>
        <p className="text-sm text-muted-foreground">Add team members to handle conversations</p>
      </div>
    );
  return (
    <>
      {props.members.map((m) => (
        <MemberRow key={m.id} inboxId={props.inboxId} member={m} canManage={props.canManage} />
      ))}
    </>
  );
}
