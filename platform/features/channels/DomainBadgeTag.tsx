import { domainBadge, type EmailDomain } from "./channels";
import { Tag } from "./parts";

const TONE = { Archiving: "amber", Verified: "green", Failed: "red", Partial: "blue", Pending: "neutral" } as const;

export function DomainBadgeTag({ domain }: { domain: EmailDomain }) {
  const badge = domainBadge(domain);
  return (
    <Tag tone={TONE[badge]} className="shrink-0">
      <span data-testid="domain-state">{badge}</span>
    </Tag>
  );
}
