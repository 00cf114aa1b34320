import { useEffect, useRef, useState } from "react";
import { Check, Copy } from "lucide-react";
import { toast } from "@/app/notify";
import { Button } from "@/components/ui/button";
import { DialogShell } from "@/components/ui/form-dialog";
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
    <DialogShell
      open={domain !== null}
      onOpenChange={props.onOpenChange}
      width="xl"
      closeButton
      title={domain ? `DNS Records for ${domain.domain}` : ""}
      description="Add the following records to your DNS provider to verify your domain and enable email sending and receiving."
      footer={
        domain && (
          <>
            <p className="mr-auto text-xs text-muted-foreground">DNS changes can take up to 48 hours to propagate.</p>
            <DomainBadgeTag domain={domain} />
            <Button disabled={verifyDisabled(domain, props.verifying)} onClick={() => props.onVerify(domain)}>
              {props.verifying ? "Verifying..." : "Verify Domain"}
            </Button>
          </>
        )
      }
    >
      {domain && (
        <div className="min-h-0 overflow-auto px-6 py-5">
          <div className="rounded-md border border-border">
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
        </div>
      )}
    </DialogShell>
  );
}
