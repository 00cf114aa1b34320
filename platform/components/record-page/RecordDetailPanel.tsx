import type { ReactNode } from "react";
import type { UseQueryResult } from "@tanstack/react-query";
import { Maximize2, X } from "lucide-react";
import { Button, buttonVariants } from "@/components/ui/button";
import { CopyLinkButton } from "@/features/activity/CopyLinkButton";
import type { FacetDefinition } from "@/features/facets/types";

/**
 * A record in the right-hand panel: a header with the way to its full page, the load states of the record and its
 * field definitions, then the record's name and `children`'s sections in one column. A record without fields leaves
 * out `definitions`; one that draws its own name leaves out `name`.
 */
export function RecordDetailPanel<T>({
  title,
  record,
  definitions: fieldDefinitions,
  failedText,
  notFoundText,
  fullViewLink,
  name,
  onClose,
  children,
}: {
  title: string;
  record: UseQueryResult<T | null>;
  definitions?: UseQueryResult<FacetDefinition[]>;
  failedText: string;
  notFoundText: string;
  /** The record page's link, drawn with the given class and content. */
  fullViewLink: (props: { className: string; children: ReactNode }) => ReactNode;
  name?: (record: T, definitions: FacetDefinition[]) => string;
  onClose: () => void;
  children: (record: T, definitions: FacetDefinition[]) => ReactNode;
}) {
  const header = (
    <div className="flex h-12 shrink-0 items-center gap-1 border-b border-border px-4">
      <h2 className="text-sm font-semibold">{title}</h2>
      <div className="ml-auto flex items-center gap-1">
        <CopyLinkButton />
        {record.data &&
          fullViewLink({
            className: buttonVariants({ variant: "ghost", size: "sm" }),
            children: (
              <>
                <Maximize2 />
                Open in full view
              </>
            ),
          })}
        <Button variant="ghost" size="icon" aria-label="Close" title="Close" onClick={onClose}>
          <X />
        </Button>
      </div>
    </div>
  );

  const definitions = fieldDefinitions ?? NO_DEFINITIONS;
  let body: ReactNode;
  if (record.isPending || definitions.isPending) {
    body = <Message>Loading...</Message>;
  } else if (record.isError || definitions.isError) {
    const error = record.error ?? definitions.error;
    body = (
      <Message>
        <span>{error?.message || failedText}</span>
        <Button
          variant="outline"
          size="sm"
          onClick={() => {
            if (record.isError) void record.refetch();
            if (definitions.isError) void definitions.refetch();
          }}
        >
          Try again
        </Button>
      </Message>
    );
  } else if (!record.data) {
    body = <Message>{notFoundText}</Message>;
  } else {
    const data = record.data;
    const list = definitions.data ?? [];
    body = (
      <div className="flex flex-col gap-6 p-4">
        {name && (
          <div>
            <p className="text-xs font-medium text-muted-foreground uppercase">{title}</p>
            <h3 className="truncate text-lg font-semibold">{name(data, list)}</h3>
          </div>
        )}
        {children(data, list)}
      </div>
    );
  }

  return (
    <div className="flex h-full min-h-0 flex-col">
      {header}
      <div className="min-h-0 flex-1 overflow-y-auto">{body}</div>
    </div>
  );
}

// What a record without fields waits for: nothing.
const NO_DEFINITIONS = { isPending: false, isError: false, error: null, data: [] } as unknown as UseQueryResult<
  FacetDefinition[]
>;

function Message({ children }: { children: ReactNode }) {
  return (
    <div className="flex flex-col items-center gap-3 p-8 text-center text-sm text-muted-foreground">{children}</div>
  );
}
