import { useState, type FormEvent } from "react";
import { Link, useSearch } from "@tanstack/react-router";
import { authClient } from "@/app/auth/auth-client";
import { buildContactSupportErrorMessage, toast } from "@/app/notify";
import { Button } from "@/components/ui/button";
import { Card, CardDescription, CardTitle } from "@/components/ui/card";
import { FieldError, Input, Label } from "@/components/ui/input";
import { newWorkspaceSlug, workspaceNameError } from "./members";
import { useSwitchWorkspace } from "./switch-workspace";

export function NewWorkspacePage() {
  const search = useSearch({ strict: false }) as { b?: boolean };
  const switchWorkspace = useSwitchWorkspace();
  const [name, setName] = useState("");
  const [submitted, setSubmitted] = useState(false);
  const [busy, setBusy] = useState(false);
  const error = submitted ? workspaceNameError(name) : null;

  const onSubmit = async (event: FormEvent) => {
    event.preventDefault();
    setSubmitted(true);
    if (workspaceNameError(name) || busy) return;
    setBusy(true);
    try {
      const { data, error: failure } = await authClient.organization.create<{ id: string }>({
        name: name.trim(),
        slug: newWorkspaceSlug(),
      });
      if (failure || !data?.id) {
        toast.error(buildContactSupportErrorMessage("Failed to create workspace, please try again"));
        return;
      }
      await switchWorkspace(data.id, { then: "/" });
    } catch {
      toast.error(buildContactSupportErrorMessage("Failed to create workspace, please try again."));
    } finally {
      setBusy(false);
    }
  };

  return (
    <main className="flex min-h-full items-center justify-center bg-background p-6">
      <Card className="w-full max-w-sm">
        <CardTitle>Create workspace</CardTitle>
        <CardDescription className="mt-1">
          Workspaces allow you to manage team members and organize your your projects in one place.
        </CardDescription>
        <form className="mt-6 flex flex-col gap-4" onSubmit={onSubmit} noValidate>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="workspace-name">Name</Label>
            <Input
              id="workspace-name"
              autoFocus
              placeholder="ex. My Workspace"
              value={name}
              aria-invalid={error ? true : undefined}
              aria-describedby={error ? "workspace-name-error" : undefined}
              onChange={(event) => setName(event.target.value)}
            />
            <FieldError id="workspace-name-error">{error ?? undefined}</FieldError>
          </div>
          <Button type="submit" disabled={busy}>
            Create workspace
          </Button>
        </form>
        {search.b === true && (
          <p className="mt-4 text-center text-sm text-muted-foreground">
            Change your mind?{" "}
            <Link to="/" replace className="font-medium text-foreground underline-offset-4 hover:underline">
              Cancel
            </Link>
          </p>
        )}
      </Card>
    </main>
  );
}
