import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Plus } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import { DropdownMenuItem } from "@/components/ui/dropdown-menu";
import { AddDomainDialog } from "./AddDomainDialog";
import { hasDnsRecords, verifyDisabled, type EmailDomain } from "./channels";
import { DnsRecordsDialog } from "./DnsRecordsDialog";
import { DomainBadgeTag } from "./DomainBadgeTag";
import { EmptyRow, LoadingRows, RowMenu, SectionCard, TagWithTip } from "./parts";

export function EmailDomainsSection() {
  const queryClient = useQueryClient();
  const domainsQuery = useQuery(queries.channelEmailDomains.get());
  const domains = (domainsQuery.data ?? []) as EmailDomain[];
  const [adding, setAdding] = useState(false);
  // The DNS dialog follows the list, so a check's outcome shows there too; until the list
  // has the new domain, the answer that created it stands in.
  const [dnsFor, setDnsFor] = useState<EmailDomain | null>(null);
  const [verifying, setVerifying] = useState<string | null>(null);
  const [archiving, setArchiving] = useState<EmailDomain | null>(null);
  const refetch = () => queryClient.invalidateQueries({ queryKey: queryKeys.channelEmailDomains.root });
  const shownInDialog = dnsFor ? (domains.find((d) => d.id === dnsFor.id) ?? dnsFor) : null;

  const verify = async (domain: EmailDomain) => {
    setVerifying(domain.id);
    try {
      await mutations.channelEmailDomains.verify(domain.id);
      toast.success("Domain verification status updated");
      await refetch();
    } catch {
      toast.error("Failed to verify domain");
    } finally {
      setVerifying(null);
    }
  };

  const archive = async (domain: EmailDomain) => {
    try {
      await mutations.channelEmailDomains.archive(domain.id);
    } catch {
      toast.error("Failed to archive domain");
      return;
    }
    toast.success("Domain archived");
    await refetch();
  };

  const unarchive = async (domain: EmailDomain) => {
    try {
      await mutations.channelEmailDomains.unarchive(domain.id);
    } catch {
      toast.error("Failed to unarchive domain");
      return;
    }
    toast.success("Domain unarchived");
    await refetch();
  };

  return (
    <SectionCard
      title="Email Domains"
      action={
        <Button size="sm" variant="outline" onClick={() => setAdding(true)}>
          <Plus />
          Add Domain
        </Button>
      }
    >
      {domainsQuery.isError ? (
        <QueryErrorState
          error={domainsQuery.error}
          onRetry={() => void domainsQuery.refetch()}
          retrying={domainsQuery.isFetching}
        />
      ) : domainsQuery.isPending ? (
        <LoadingRows />
      ) : domains.length === 0 ? (
        <EmptyRow>Add a custom domain or provision a default subdomain.</EmptyRow>
      ) : (
        domains.map((domain) => {
          const senders = domain.usage?.outboundSenders;
          return (
            <div
              key={domain.id}
              role="group"
              aria-label={domain.domain}
              className="flex items-center justify-between gap-3 px-4 py-3"
            >
              <div className="flex min-w-0 flex-wrap items-center gap-2">
                <span className="truncate font-medium">{domain.domain}</span>
                <DomainBadgeTag domain={domain} />
                {senders && senders.count > 0 && (
                  <TagWithTip
                    tone="green"
                    label="In use"
                    tip={senders.items.map((item) => item.outboundName).join(", ")}
                  />
                )}
              </div>
              <RowMenu label={`Actions for ${domain.domain}`}>
                {hasDnsRecords(domain) && (
                  <DropdownMenuItem onSelect={() => setDnsFor(domain)}>View DNS Records</DropdownMenuItem>
                )}
                <DropdownMenuItem
                  disabled={verifyDisabled(domain, verifying === domain.id)}
                  onSelect={() => void verify(domain)}
                >
                  Verify Domain
                </DropdownMenuItem>
                {domain.type === "custom" &&
                  (domain.status === "archiving" ? (
                    <DropdownMenuItem onSelect={() => void unarchive(domain)}>Unarchive</DropdownMenuItem>
                  ) : (
                    <DropdownMenuItem destructive onSelect={() => setArchiving(domain)}>
                      Archive
                    </DropdownMenuItem>
                  ))}
              </RowMenu>
            </div>
          );
        })
      )}
      <AddDomainDialog open={adding} onOpenChange={setAdding} onAdded={setDnsFor} />
      <DnsRecordsDialog
        domain={shownInDialog}
        onOpenChange={(open) => !open && setDnsFor(null)}
        verifying={!!shownInDialog && verifying === shownInDialog.id}
        onVerify={(domain) => void verify(domain)}
      />
      <ConfirmDialog
        open={archiving !== null}
        onOpenChange={(open) => !open && setArchiving(null)}
        title="Archive Domain"
        description={`Are you sure you want to archive ${archiving?.domain ?? ""}? This will start a 7-day archiving period after which you will no longer be able to receive emails from this domain.`}
        confirmLabel="Archive"
        busyLabel="Archiving..."
        onConfirm={() => (archiving ? archive(archiving) : Promise.resolve())}
      />
    </SectionCard>
  );
}
