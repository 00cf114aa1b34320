import { useEffect, useMemo, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { Plus, Search } from "lucide-react";
import { mutations } from "@/app/mutations";
import { failureMessage, toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { BADGE_CLASS, isPaletteColor } from "@/components/color-picker/palette";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { Badge, Skeleton } from "@/components/ui/card";
import { cn } from "@/components/ui/cn";
import { DropdownMenuItem } from "@/components/ui/dropdown-menu";
import { Input } from "@/components/ui/input";
import { RowMenu, Tag } from "@/features/channels/parts";
import { useWorkspaceUsers } from "@/features/facets/hooks";
import { SettingsPageHeader } from "@/features/settings/SettingsSection";
import { formatDuration } from "./appointment-types";
import { CreateAppointmentTypeDialog } from "./CreateAppointmentTypeDialog";
import { filterTypes, type AppointmentType } from "./editor-model";

export function TypeBadge(props: { type: Pick<AppointmentType, "color" | "title"> }) {
  const color = isPaletteColor(props.type.color) ? props.type.color : "gray";
  return <Badge className={cn(BADGE_CLASS[color])}>{props.type.title || "Untitled"}</Badge>;
}

/** Archive or unarchive, with the toasts both screens show. */
export async function setTypeStatus(type: AppointmentType, archive: boolean, reload: () => Promise<unknown>) {
  try {
    if (archive) await mutations.appointmentTypes.archive(type.id);
    else await mutations.appointmentTypes.update({ id: type.id, status: "active" });
    toast.success(archive ? "Appointment type archived." : "Appointment type unarchived.");
  } catch (error) {
    const message = failureMessage(error);
    toast.error(message === "Something went wrong." ? "Failed to update appointment type status." : message);
  } finally {
    await reload();
  }
}

export function AppointmentTypesPage() {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const typesQuery = useQuery(queries.appointmentTypes.get());
  const { data: users = [] } = useWorkspaceUsers();
  const [search, setSearch] = useState("");
  const [creating, setCreating] = useState(false);
  const [busyId, setBusyId] = useState<string | null>(null);
  const types = useMemo(() => (typesQuery.data ?? []) as AppointmentType[], [typesQuery.data]);
  const shown = useMemo(() => filterTypes(types, users, search), [types, users, search]);
  const reload = () => queryClient.invalidateQueries({ queryKey: queryKeys.appointmentTypes.root });

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const target = event.target as HTMLElement | null;
      if (target && /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName)) return;
      if ((event.metaKey || event.ctrlKey) && !event.shiftKey && !event.altKey && event.key.toLowerCase() === "c") {
        if (window.getSelection()?.toString()) return;
        event.preventDefault();
        setCreating(true);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const open = (id: string) =>
    void navigate({ to: "/settings/appointment-types/$appointmentId", params: { appointmentId: id } });

  const toggle = async (type: AppointmentType) => {
    setBusyId(type.id);
    await setTypeStatus(type, type.status !== "archived", reload);
    setBusyId(null);
  };

  return (
    <div className="mx-auto flex max-w-4xl flex-col gap-6 p-6">
      <SettingsPageHeader
        title="Appointment types"
        description="Create and manage your scheduling templates, including advisor assignment and timing rules."
      >
        <Button size="sm" onClick={() => setCreating(true)} title="New appointment type">
          <Plus />
          New Appointment Type
        </Button>
      </SettingsPageHeader>
      <div className="relative w-full max-w-sm">
        <Search className="pointer-events-none absolute top-2.5 left-3 size-4 text-muted-foreground" />
        <Input
          value={search}
          onChange={(event) => setSearch(event.target.value)}
          placeholder="Search types"
          aria-label="Search types"
          className="pl-9"
        />
      </div>
      {typesQuery.isError ? (
        <QueryErrorState
          error={typesQuery.error}
          onRetry={() => void typesQuery.refetch()}
          retrying={typesQuery.isFetching}
        />
      ) : (
        <table className="w-full text-sm">
          <thead className="text-left text-muted-foreground">
            <tr className="border-b border-border">
              <th className="py-2 font-medium">Appointment type</th>
              <th className="py-2 font-medium">Duration</th>
              <th className="py-2 font-medium">Status</th>
              <th className="w-10" />
            </tr>
          </thead>
          <tbody>
            {typesQuery.isPending
              ? [0, 1].map((i) => (
                  <tr key={i}>
                    <td colSpan={4} className="py-3">
                      <Skeleton className="h-5 w-1/2" />
                    </td>
                  </tr>
                ))
              : shown.map((type) => (
                  <tr
                    key={type.id}
                    className="cursor-pointer border-b border-border hover:bg-accent"
                    onClick={() => open(type.id)}
                  >
                    <td className="py-2">
                      <TypeBadge type={type} />
                    </td>
                    <td className="py-2">{formatDuration(type.duration)}</td>
                    <td className="py-2">
                      <Tag tone={type.status === "archived" ? "neutral" : "green"}>
                        {type.status === "archived" ? "Archived" : "Active"}
                      </Tag>
                    </td>
                    <td className="py-2" onClick={(event) => event.stopPropagation()}>
                      <RowMenu label={`Actions for ${type.title}`}>
                        <DropdownMenuItem onSelect={() => open(type.id)}>Manage</DropdownMenuItem>
                        <DropdownMenuItem disabled={busyId === type.id} onSelect={() => void toggle(type)}>
                          {type.status === "archived" ? "Unarchive" : "Archive"}
                        </DropdownMenuItem>
                      </RowMenu>
                    </td>
                  </tr>
                ))}
          </tbody>
        </table>
      )}
      <CreateAppointmentTypeDialog
        open={creating}
        onOpenChange={setCreating}
        existing={types}
        onCreated={async (type) => {
          await reload();
          open(type.id);
        }}
      />
    </div>
  );
}
