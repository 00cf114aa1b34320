import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { ChevronsUpDown } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { FormDialog } from "@/components/ui/form-dialog";
import { FieldError, Label } from "@/components/ui/input";
import { SearchablePopover } from "@/components/ui/searchable-popover";
import { Select } from "@/components/ui/select";
import { Switch } from "@/components/ui/switch";
import type { InboxRole, WorkspaceUser } from "./inboxes";

export const memberCandidates = (users: readonly WorkspaceUser[], members: readonly { workspaceUserId: string }[]) =>
  users.filter((u) => (u.status ?? "active") === "active" && !members.some((m) => m.workspaceUserId === u.id));

/** An inbox member has a role and may take conversations; an outbound member is the user alone. */
type MemberTarget =
  | { inboxId: string; /** Owners may add owners; admins may not. */ canGrantOwner: boolean }
  | {
      outboundId: string;
    };

const TEXTS = {
  inbox: {
    description: "Select a workspace user to add to this inbox.",
    placeholder: "Select user",
    submit: "Add member",
    none: "All workspace users are already members of this inbox.",
    label: (u: WorkspaceUser) => u.displayName || u.id,
  },
  outbound: {
    description: "Select a workspace user to add to this outbound.",
    placeholder: "Select member",
    submit: "Add Member",
    none: "All workspace users are already members of this outbound.",
    label: (u: WorkspaceUser) => u.displayName || u.email || u.id,
  },
};

export function AddInboxMemberDialog(
  props: MemberTarget & {
    open: boolean;
    onOpenChange: (open: boolean) => void;
    candidates: readonly WorkspaceUser[];
  },
) {
  const inbox = "inboxId" in props;
  const texts = inbox ? TEXTS.inbox : TEXTS.outbound;
  const userLabel = texts.label;
  const queryClient = useQueryClient();
  const [userId, setUserId] = useState("");
  const [role, setRole] = useState<InboxRole>("member");
  const [assignable, setAssignable] = useState(true);
  const [picking, setPicking] = useState(false);
  const [search, setSearch] = useState("");
  const [submitted, setSubmitted] = useState(false);
  const chosen = props.candidates.find((u) => u.id === userId);
  const none = props.candidates.length === 0;

  const close = (open: boolean) => {
    props.onOpenChange(open);
    if (!open) {
      setUserId("");
      setRole("member");
      setAssignable(true);
      setSubmitted(false);
    }
  };
  const submit = async () => {
    setSubmitted(true);
    if (!userId) return;
    try {
      if ("inboxId" in props) {
        await mutations.inboxes.members.add({
          inboxId: props.inboxId,
          workspaceUserId: userId,
          role,
          canBeAssigned: assignable,
        });
        await queryClient.invalidateQueries({ queryKey: queryKeys.inboxes.members(props.inboxId) });
      } else {
        await mutations.outbounds.members.add({ outboundId: props.outboundId, workspaceUserId: userId });
        await queryClient.invalidateQueries({ queryKey: queryKeys.outbounds.members(props.outboundId) });
      }
      toast.success("Member added.");
      close(false);
    } catch {
      toast.error("Failed to add member.");
    }
  };
  const needle = search.trim().toLowerCase();
  const options = props.candidates
    .filter((u) => !needle || `${userLabel(u)} ${u.email ?? ""}`.toLowerCase().includes(needle))
    .map((u) => ({
      key: u.id,
      selected: u.id === userId,
      onSelect: () => {
        setUserId(u.id);
        setPicking(false);
      },
      content: (
        <span className="flex min-w-0 flex-col items-start">
          <span className="truncate">{userLabel(u)}</span>
          {u.email && <span className="truncate text-xs text-muted-foreground">{u.email}</span>}
        </span>
      ),
    }));

  return (
    <FormDialog
      open={props.open}
      onOpenChange={close}
      title="Add Member"
      description={texts.description}
      submitLabel={texts.submit}
      canSubmit={!none}
      onSubmit={submit}
    >
      {none ? (
        <div className="rounded-md border border-dashed border-border p-4 text-center">
          <p className="text-sm font-medium">No available users</p>
          <p className="text-sm text-muted-foreground">{texts.none}</p>
        </div>
      ) : (
        <>
          <div className="flex flex-col gap-1.5">
            <Label>Member</Label>
            <SearchablePopover
              open={picking}
              onOpenChange={setPicking}
              search={search}
              onSearchChange={setSearch}
              searchPlaceholder="Search users..."
              searchLabel="Search users"
              listLabel="Workspace users"
              emptyText="No users found"
              options={options}
              contentClassName="w-[--radix-popover-trigger-width] min-w-64"
              trigger={
                <button
                  type="button"
                  aria-label="Member"
                  className="flex h-9 w-full items-center justify-between rounded-md border border-border bg-panel px-2 text-left text-sm"
                >
                  <span className={chosen ? "" : "text-muted-foreground"}>
                    {chosen ? userLabel(chosen) : texts.placeholder}
                  </span>
                  <ChevronsUpDown className="size-4 text-muted-foreground" />
                </button>
              }
            />
            <FieldError>{submitted && !userId ? "Please select a user" : undefined}</FieldError>
          </div>
          {"inboxId" in props && (
            <>
              <div className="flex flex-col gap-1.5">
                <Label htmlFor="inbox-member-role">Role</Label>
                <Select
                  id="inbox-member-role"
                  value={role}
                  onValueChange={(value) => setRole(value as InboxRole)}
                  options={[
                    { value: "member", label: "Member" },
                    { value: "admin", label: "Admin" },
                    ...(props.canGrantOwner ? [{ value: "owner", label: "Owner" }] : []),
                  ]}
                />
              </div>
              <div className="flex items-center justify-between gap-4">
                <div>
                  <label htmlFor="inbox-member-assignable" className="text-sm font-medium">
                    Can be assigned to conversations
                  </label>
                  <p className="text-sm text-muted-foreground">
                    Include this member in automatic conversation assignment
                  </p>
                </div>
                <Switch id="inbox-member-assignable" checked={assignable} onCheckedChange={setAssignable} />
              </div>
            </>
          )}
        </>
      )}
    </FormDialog>
  );
}
