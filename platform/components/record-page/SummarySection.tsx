import { useId, type ReactNode } from "react";
import { MoreHorizontal, Sparkles } from "lucide-react";
import { Button } from "@/components/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";

/** A record's summary block: its heading with the "Summary actions" menu of `menu`, then `children` in a frame. */
export function SummarySection({
  title,
  menu,
  menuDisabled,
  children,
}: {
  title: string;
  menu: ReactNode;
  menuDisabled?: boolean;
  children: ReactNode;
}) {
  const headingId = useId();
  return (
    <section aria-labelledby={headingId} className="flex flex-col gap-2">
      <div className="flex items-center justify-between gap-2">
        <h2 id={headingId} className="flex items-center gap-1.5 text-sm font-semibold">
          <Sparkles className="size-4 text-muted-foreground" aria-hidden />
          {title}
        </h2>
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button variant="ghost" size="icon" aria-label="Summary actions" disabled={menuDisabled}>
              <MoreHorizontal />
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent align="end">{menu}</DropdownMenuContent>
        </DropdownMenu>
      </div>
      <div className="rounded-lg border border-border p-3">{children}</div>
    </section>
  );
}
