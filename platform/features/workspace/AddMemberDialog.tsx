import { useState, type FormEvent, type KeyboardEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { Dialog } from "radix-ui";
import { z } from "zod";
import { mutations } from "@/app/mutations";
import { failureMessage, toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { Button } from "@/components/ui/button";
import { FieldError, Input, Label } from "@/components/ui/input";

const memberSchema = z.object({
  email: z.string().trim().email("Enter a valid email address"),
  name: z.string().trim().min(1, "Name is required"),
  role: z.enum(["member", "admin"]),
});

type MemberForm = z.input<typeof memberSchema>;
type FieldErrors = Partial<Record<keyof MemberForm, string>>;

const empty: MemberForm = { email: "", name: "", role: "member" };

function validate(form: MemberForm): FieldErrors {
  const parsed = memberSchema.safeParse(form);
  if (parsed.success) return {};
  const errors: FieldErrors = {};
  for (const issue of parsed.error.issues) {
    const field = issue.path[0] as keyof MemberForm;
    errors[field] ??= issue.message;
  }
  return errors;
}

export function AddMemberDialog(props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onAdded: () => Promise<void>;
}) {
  const queryClient = useQueryClient();
  const [form, setForm] = useState<MemberForm>(empty);
  const [submitted, setSubmitted] = useState(false);
  const [busy, setBusy] = useState(false);
  const errors = submitted ? validate(form) : {};

  const close = (open: boolean) => {
    props.onOpenChange(open);
    if (!open) {
      setForm(empty);
      setSubmitted(false);
    }
  };

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    setSubmitted(true);
    const parsed = memberSchema.safeParse(form);
    if (!parsed.success || busy) return;
    setBusy(true);
    try {
      await mutations.workspaceUsers.add(parsed.data);
      await queryClient.invalidateQueries({ queryKey: queryKeys.workspaceUsers });
      await props.onAdded();
      toast.success(`${parsed.data.email} has been added to the workspace.`);
      close(false);
    } catch (error) {
      const message = failureMessage(error);
      toast.error(message === "Something went wrong." ? "Failed to add member." : message);
    } finally {
      setBusy(false);
    }
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter" && (event.metaKey || event.ctrlKey)) {
      event.preventDefault();
      void submit();
    }
  };

  return (
    <Dialog.Root open={props.open} onOpenChange={close}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 w-full max-w-md -translate-x-1/2 -translate-y-1/2 rounded-xl border border-border bg-panel p-6 text-foreground shadow-xl">
          <Dialog.Title className="text-lg font-semibold">Add a team member</Dialog.Title>
          <Dialog.Description className="mt-1 text-sm text-muted-foreground">
            Add a new member to your workspace. If the user doesn't have an account yet, one will be created
            automatically.
          </Dialog.Description>
          <form className="mt-5 flex flex-col gap-4" onSubmit={submit} onKeyDown={onKeyDown} noValidate>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="member-email">Email address</Label>
              <Input
                id="member-email"
                type="email"
                autoFocus
                placeholder="jane.cooper@example.com"
                value={form.email}
                aria-invalid={errors.email ? true : undefined}
                onChange={(event) => setForm({ ...form, email: event.target.value })}
              />
              <FieldError>{errors.email}</FieldError>
            </div>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="member-name">Name</Label>
              <Input
                id="member-name"
                placeholder="Jane Cooper"
                value={form.name}
                aria-invalid={errors.name ? true : undefined}
                onChange={(event) => setForm({ ...form, name: event.target.value })}
              />
              <FieldError>{errors.name}</FieldError>
            </div>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="member-role">Role</Label>
              <select
                id="member-role"
                value={form.role}
                onChange={(event) => setForm({ ...form, role: event.target.value as MemberForm["role"] })}
                className="h-9 rounded-md border border-border bg-panel px-2 text-sm"
              >
                <option value="member">Member</option>
                <option value="admin">Admin</option>
              </select>
            </div>
            <div className="mt-2 flex justify-end gap-2">
              <Button variant="outline" onClick={() => close(false)}>
                Cancel
              </Button>
              <Button type="submit" disabled={busy}>
                Add member
              </Button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
