import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import Markdown from "react-markdown";
import { Copy, Sparkles } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { SummarySection } from "@/components/record-page/SummarySection";
import { DropdownMenuItem } from "@/components/ui/dropdown-menu";
import type { ContactRecord } from "./hooks";

const markdownClass =
  "text-sm leading-relaxed break-words [&_a]:text-primary [&_a]:underline [&_h1]:font-semibold [&_h2]:font-semibold [&_h3]:font-semibold [&_li]:my-0.5 [&_ol]:list-decimal [&_ol]:pl-5 [&_p]:my-1.5 [&_strong]:font-semibold [&_ul]:list-disc [&_ul]:pl-5 [&>*:first-child]:mt-0 [&>*:last-child]:mb-0";

/** The AI's summary of a contact, in Markdown, with the menu that asks for a new one or copies it. */
export function ContactAISummary({ contact }: { contact: Pick<ContactRecord, "id" | "aiSummary"> }) {
  const queryClient = useQueryClient();
  const [queueing, setQueueing] = useState(false);
  const summary = typeof contact.aiSummary === "string" && contact.aiSummary.trim() !== "" ? contact.aiSummary : null;

  const generate = async () => {
    setQueueing(true);
    try {
      await mutations.contacts.generateSummary(contact.id);
      toast.success("Summary generation queued");
      // The contact now reads "queued", which keeps it being read until the summary arrives.
      void queryClient.invalidateQueries({ queryKey: queryKeys.contacts.detail(contact.id) });
    } catch {
      toast.error("Failed to queue summary generation");
    } finally {
      setQueueing(false);
    }
  };

  const copy = async () => {
    if (!summary) return;
    try {
      await navigator.clipboard.writeText(summary);
      toast.success("Copied to clipboard");
    } catch {
      toast.error("Failed to copy to clipboard");
    }
  };

  return (
    <SummarySection
      title="Contact summary"
      menuDisabled={queueing}
      menu={
        <>
          <DropdownMenuItem onSelect={() => void generate()}>
            <Sparkles />
            {summary ? "Regenerate" : "Generate"}
          </DropdownMenuItem>
          <DropdownMenuItem disabled={!summary} onSelect={() => void copy()}>
            <Copy />
            Copy
          </DropdownMenuItem>
        </>
      }
    >
      {summary ? (
        // Raw HTML in a summary is dropped, never rendered; links keep only safe protocols.
        <div className={markdownClass}>
          <Markdown skipHtml>{summary}</Markdown>
        </div>
      ) : (
        <p className="text-sm text-muted-foreground">No summary</p>
      )}
    </SummarySection>
  );
}
