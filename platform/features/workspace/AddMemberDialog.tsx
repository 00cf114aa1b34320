import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { z } from "zod";
import { mutations } from "@/app/mutations";
import { failureMessage, toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { FormDialog } from "@/components/ui/form-dialog";
import { FieldError, Input, Label } from "@/components/ui/input";
import { Select } from "@/components/ui/select";

const memberSchema = z.object({
  email: z.string().trim().email("Enter a valid email address"),
  name: z.string().trim().min(1, "Name is required"),
  role: z.enum(["member", "admin"]),
});

type MemberForm = z.input<typeof memberSchema>;
type FieldErrors = Partial<Record<keyof MemberForm, string>>;

const ROLE_OPTIONS = [
  { value: "member", label: "Member" },
  { value: "admin", label: "Admin" },
];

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
  const errors = submitted ? validate(form) : {};

  const close = (open: boolean) => {
    props.onOpenChange(open);
    if (!open) {
      setForm(empty);
      setSubmitted(false);
    }
  };

  const submit = async () => {
    setSubmitted(true);
    const parsed = memberSchema.safeParse(form);
    if (!parsed.success) return;
    try {
      await mutations.workspaceUsers.add(parsed.data);
      await queryClient.invalidateQueries({ queryKey: queryKeys.workspaceUsers });
      await props.onAdded();
      toast.success(`${parsed.data.email} has been added to the workspace.`);
      close(false);
    } catch (error) {
      const message = failureMessage(error);
      toast.error(message === "Something went wrong." ? "Failed to add member." : message);
    }
  };

  return (
    <FormDialog
      open={props.open}
      onOpenChange={close}
      title="Add a team member"
      description="Add a new member to your workspace. If the user doesn't have an account yet, one will be created automatically."
      submitLabel="Add member"
      shortcutText="Add member"
      onSubmit={submit}
    >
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
        <Select
          id="member-role"
          value={form.role}
          onValueChange={(role) => setForm({ ...form, role: role as MemberForm["role"] })}
          options={ROLE_OPTIONS}
        />
      </div>
    </FormDialog>
  );
}
