import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link, Outlet, useParams } from "@tanstack/react-router";
import { Loader2 } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { Button } from "@/components/ui/button";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import { outboundName } from "./outbounds";
import { OutboundBreadcrumb, OutboundStatusBadge } from "./parts";
import type { Outbound, OutboundStatus } from "./types";

const TABS = [
  { to: "/outbound/$outboundId/overview", label: "Overview" },
  { to: "/outbound/$outboundId/conversations", label: "Conversations" },
  { to: "/outbound/$outboundId/settings", label: "Settings" },
] as const;

const PUBLISH = {
  title: "Publish Outbound",
  description:
    "Publishing will make this outbound live. The agent will start reaching out to contacts based on your configured settings.",
  confirm: "Publish",
  busy: "Publishing...",
  done: "Outbound published.",
};
const UNPUBLISH = {
  title: "Unpublish Outbound",
  description:
    "Unpublishing will pause the outbound. The agent will stop reaching out to new contacts, but will continue responding to ongoing conversations.",
  confirm: "Unpublish",
  busy: "Unpublishing...",
  done: "Outbound unpublished.",
};

/** Publish or unpublish, with the cached outbound showing the new status while the service answers. */
function usePublishing(outboundId: string) {
  const queryClient = useQueryClient();
  const [running, setRunning] = useState(false);
  const change = async (next: OutboundStatus, done: string) => {
    const key = queryKeys.outbounds.detail(outboundId);
    setRunning(true);
    await queryClient.cancelQueries({ queryKey: key });
    const previous = queryClient.getQueryData<Outbound | null>(key);
    queryClient.setQueryData<Outbound | null>(key, (o) => (o ? { ...o, status: next } : o));
    try {
      await mutations.outbounds.update({ id: outboundId, status: next });
      toast.success(done);
    } catch {
      queryClient.setQueryData(key, previous);
      toast.error("Failed to update status.");
    } finally {
      setRunning(false);
      void queryClient.invalidateQueries({ queryKey: key });
      // The list's badges read the status too.
      void queryClient.invalidateQueries({ queryKey: queryKeys.outbounds.list({}) });
    }
  };
  return { running, change };
}

export function OutboundHeader({ outboundId }: { outboundId: string }) {
  const outbound = useQuery(queries.outbounds.detail(outboundId)).data as Outbound | null | undefined;
  const { running, change } = usePublishing(outboundId);
  const draft = (outbound?.status ?? "draft") === "draft";
  // What was asked stays what is shown while the answer comes, though the status changes at once.
  const [asking, setAsking] = useState<{ next: OutboundStatus; texts: typeof PUBLISH } | null>(null);
  const texts = asking?.texts ?? (draft ? PUBLISH : UNPUBLISH);
  return (
    <header className="flex h-12 shrink-0 items-center gap-2 border-b border-border px-4">
      <OutboundBreadcrumb crumbs={[outboundName(outbound)]} />
      {outbound && <OutboundStatusBadge status={outbound.status} />}
      <Button
        className="ml-auto"
        size="sm"
        variant={draft ? "primary" : "outline"}
        disabled={!outbound || outbound.status === "archived" || running}
        aria-busy={running || undefined}
        onClick={() => setAsking(draft ? { next: "published", texts: PUBLISH } : { next: "draft", texts: UNPUBLISH })}
      >
        {running && <Loader2 className="animate-spin" aria-hidden />}
        {draft ? "Publish" : "Unpublish"}
      </Button>
      <ConfirmDialog
        open={asking !== null}
        onOpenChange={(open) => !open && setAsking(null)}
        title={texts.title}
        description={texts.description}
        confirmLabel={texts.confirm}
        busyLabel={texts.busy}
        confirmVariant={texts === PUBLISH ? "primary" : "destructive"}
        onConfirm={() => change(asking?.next ?? "published", texts.done)}
      />
    </header>
  );
}

export function OutboundTabs({ outboundId }: { outboundId: string }) {
  return (
    <nav aria-label="Outbound sections" className="flex h-10 shrink-0 items-stretch gap-4 border-b border-border px-4">
      {TABS.map((tab) => (
        <Link
          key={tab.to}
          to={tab.to}
          params={{ outboundId }}
          className="-mb-px flex items-center border-b-2 border-transparent text-sm text-muted-foreground hover:text-foreground data-[status=active]:border-primary data-[status=active]:font-medium data-[status=active]:text-foreground"
        >
          {tab.label}
        </Link>
      ))}
    </nav>
  );
}

/** The outbound page: header with publishing, the three tabs, and the open tab below them. */
export function OutboundLayout() {
  const outboundId = useParams({ strict: false, select: (p) => (p as { outboundId?: string }).outboundId ?? "" });
  return (
    <div className="flex h-full min-h-0 flex-col">
      <OutboundHeader outboundId={outboundId} />
      <OutboundTabs outboundId={outboundId} />
      <div className="min-h-0 flex-1 overflow-y-auto">
        <Outlet />
      </div>
    </div>
  );
}
