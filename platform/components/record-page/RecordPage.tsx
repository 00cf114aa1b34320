import type { ComponentProps, ReactNode } from "react";
import type { UseQueryResult } from "@tanstack/react-query";
import { Link, type LinkProps } from "@tanstack/react-router";
import { ChevronRight, type LucideIcon } from "lucide-react";
import { ServiceError } from "@/app/api";
import { RightPanelToggle, useRightPanelVisible } from "@/app/layout/RightPanelToggle";
import { Button } from "@/components/ui/button";
import { Skeleton } from "@/components/ui/card";
import { CopyLinkButton } from "@/features/activity/CopyLinkButton";
import type { FacetDefinition } from "@/features/facets/types";

const isNotFound = (error: unknown) => error instanceof ServiceError && error.status === 404;

/**
 * A record's own page until the record and its field definitions are loaded: a skeleton, "not found" with the way
 * back to the list, or the failure with a retry; then `children` draws the record. A record without fields leaves
 * out `definitions`.
 */
export function RecordPageStates<T>({
  record,
  definitions: fieldDefinitions,
  icon: Icon,
  notFoundText,
  listTo,
  backText,
  failedText,
  skeletonProps,
  children,
}: {
  record: UseQueryResult<T | null>;
  definitions?: UseQueryResult<FacetDefinition[]>;
  icon: LucideIcon;
  notFoundText: string;
  listTo: LinkProps["to"];
  backText: string;
  failedText: string;
  skeletonProps?: ComponentProps<"div">;
  children: (record: T, definitions: FacetDefinition[]) => ReactNode;
}) {
  const definitions = fieldDefinitions ?? NO_DEFINITIONS;
  if (record.isPending || definitions.isPending) return <RecordSkeleton {...skeletonProps} />;
  if ((record.isError && isNotFound(record.error)) || (record.isSuccess && !record.data)) {
    return (
      <Centered>
        <Icon className="size-8 text-muted-foreground" aria-hidden />
        <h1 className="text-lg font-semibold">{notFoundText}</h1>
        <Link to={listTo} className="text-sm text-primary hover:underline">
          {backText}
        </Link>
      </Centered>
    );
  }
  if (record.isError || definitions.isError) {
    const error = record.error ?? definitions.error;
    return (
      <Centered>
        <h1 className="text-lg font-semibold">{failedText}</h1>
        <p className="text-sm text-muted-foreground">{error?.message}</p>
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
      </Centered>
    );
  }
  return children(record.data as T, definitions.data ?? []);
}

// What a record without fields waits for: nothing.
const NO_DEFINITIONS = { isPending: false, isError: false, error: null, data: [] } as unknown as UseQueryResult<
  FacetDefinition[]
>;

/**
 * A record's own page: breadcrumb from its list, `main` in the middle, `aside` in the right-hand panel; without
 * `aside`, `main` alone in a centred column.
 */
export function RecordPageLayout({
  listTo,
  listText,
  name,
  detailsLabel,
  main,
  aside,
}: {
  listTo: LinkProps["to"];
  listText: string;
  name: string;
  detailsLabel: string;
  main: ReactNode;
  aside?: ReactNode;
}) {
  const rightPanelVisible = useRightPanelVisible();
  return (
    <div className="flex h-full min-h-0 flex-col">
      <header className="flex h-12 shrink-0 items-center gap-2 border-b border-border px-4">
        <nav aria-label="Breadcrumb" className="flex min-w-0 items-center gap-1 text-sm">
          <Link to={listTo} className="text-muted-foreground hover:text-foreground">
            {listText}
          </Link>
          <ChevronRight className="size-4 shrink-0 text-muted-foreground" aria-hidden />
          <span className="truncate font-medium" aria-current="page">
            {name}
          </span>
        </nav>
        <div className="ml-auto flex items-center gap-1">
          <CopyLinkButton />
          {aside !== undefined && <RightPanelToggle />}
        </div>
      </header>
      <div className="flex min-h-0 flex-1">
        <div className="min-w-0 flex-1 overflow-y-auto">
          <div className="mx-auto flex w-full max-w-3xl flex-col gap-6 p-6">{main}</div>
        </div>
        {aside !== undefined && (
          <aside
            aria-label={detailsLabel}
            aria-hidden={!rightPanelVisible}
            inert={!rightPanelVisible}
            className="shrink-0 overflow-hidden border-l border-border transition-[width] duration-100 ease-drawer"
            style={{ width: rightPanelVisible ? "25rem" : 0, borderLeftWidth: rightPanelVisible ? undefined : 0 }}
          >
            <div className="flex h-full w-[25rem] flex-col gap-6 overflow-y-auto p-4">{aside}</div>
          </aside>
        )}
      </div>
    </div>
  );
}

function Centered({ children }: { children: ReactNode }) {
  return <div className="flex flex-1 flex-col items-center justify-center gap-2 p-10 text-center">{children}</div>;
}

function RecordSkeleton(props: ComponentProps<"div">) {
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-6 p-6" {...props}>
      <Skeleton className="h-8 w-56" />
      <div className="flex flex-col gap-2">
        {[0, 1, 2, 3, 4].map((index) => (
          <Skeleton key={index} className="h-9 w-full" />
        ))}
      </div>
    </div>
  );
}
