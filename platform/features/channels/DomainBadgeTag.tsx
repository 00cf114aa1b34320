import { domainBadge, type EmailDomain } from "./channels";
import { Tag } from "./parts";

const TONE = { Archiving: "amber", Verified: "green", Failed: "red", Partial: "blue", Pending: "neutral" } as const;

export function DomainBadgeTag({ domain }: { domain: EmailDomain }) {
  const badge = domainBadge(domain);
  return (
    <Tag tone={TONE[badge]} className="shrink-0">
      {/* A status, so checking the records again announces the new state. */}
      <span role="status" aria-label="Verification status">
        {badge}
      </span>
    </Tag>
  );
}
