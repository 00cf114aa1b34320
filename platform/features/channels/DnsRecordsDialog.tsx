import { useEffect, useRef, useState } from "react";
import { Dialog } from "radix-ui";
import { Check, Copy } from "lucide-react";
import { toast } from "@/app/notify";
import { Button } from "@/components/ui/button";
import { dnsRows, verifyDisabled, type EmailDomain } from "./channels";
import { DomainBadgeTag } from "./DomainBadgeTag";

function CopyButton(props: { text: string; label: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(props.text);
    } catch {
      toast.error("Failed to copy to clipboard");
      return;
    }
    toast.success("Copied to clipboard");
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), 2000);
  };
  return (
    <Button variant="ghost" size="icon" aria-label={props.label} onClick={() => void copy()}>
      {copied ? <Check className="text-green-600" /> : <Copy />}
    </Button>
  );
}

export function DnsRecordsDialog(props: {
  domain: EmailDomain | null;
  onOpenChange: (open: boolean) => void;
  verifying: boolean;
  onVerify: (domain: EmailDomain) => void;
}) {
  const domain = props.domain;
  return (
    <Dialog.Root open={domain !== null} onOpenChange={props.onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 flex max-h-[85vh] w-full max-w-3xl -translate-x-1/2 -translate-y-1/2 flex-col rounded-xl border border-border bg-panel p-6 text-foreground shadow-xl">
          {domain && (
            <>
              <Dialog.Title className="text-lg font-semibold">DNS Records for {domain.domain}</Dialog.Title>
              <Dialog.Description className="mt-1 text-sm text-muted-foreground">
                Add the following records to your DNS provider to verify your domain and enable email sending and
                receiving.
              </Dialog.Description>
              <div className="mt-4 min-h-0 overflow-auto rounded-md border border-border">
                <table className="w-full text-sm">
                  <thead>
                    <tr className="border-b border-border text-left text-xs text-muted-foreground">
                      <th className="px-3 py-2 font-medium">Type</th>
                      <th className="px-3 py-2 font-medium">Name</th>
                      <th className="px-3 py-2 font-medium">Value</th>
                    </tr>
                  </thead>
                  <tbody>
                    {dnsRows(domain).map((row, index) => (
                      <tr key={index} className="border-b border-border align-top last:border-b-0">
                        <td className="px-3 py-2 font-mono text-xs">{row.type}</td>
                        <td className="px-3 py-2">
                          <div className="flex items-start gap-1">
                            <code className="min-w-0 flex-1 font-mono text-xs break-all">{row.name}</code>
                            <CopyButton text={row.name} label="Copy name" />
                          </div>
                        </td>
                        <td className="px-3 py-2">
                          <div className="flex items-start gap-1">
                            <code className="min-w-0 flex-1 font-mono text-xs break-all">{row.value}</code>
                            <CopyButton text={row.value} label="Copy value" />
                          </div>
                        </td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
              <div className="mt-5 flex items-center justify-between gap-3">
                <p className="text-xs text-muted-foreground">DNS changes can take up to 48 hours to propagate.</p>
                <div className="flex items-center gap-2">
                  <DomainBadgeTag domain={domain} />
                  <Button disabled={verifyDisabled(domain, props.verifying)} onClick={() => props.onVerify(domain)}>
                    {props.verifying ? "Verifying..." : "Verify Domain"}
                  </Button>
                </div>
              </div>
            </>
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
