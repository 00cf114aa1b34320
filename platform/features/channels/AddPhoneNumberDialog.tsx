import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Check } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { Button } from "@/components/ui/button";
import { Skeleton } from "@/components/ui/card";
import { cn } from "@/components/ui/cn";
import { FormDialog } from "@/components/ui/form-dialog";
import { Input, Label } from "@/components/ui/input";
import { Select } from "@/components/ui/select";
import { offerSearch, type NumberOffer } from "./channels";
import { Tag } from "./parts";

const COUNTRIES = [
  { value: "US", label: "🇺🇸 United States (+1)" },
  { value: "CA", label: "🇨🇦 Canada (+1)" },
] as const;

export function AddPhoneNumberDialog(props: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const queryClient = useQueryClient();
  const [country, setCountry] = useState("US");
  const [areaCode, setAreaCode] = useState("");
  // Offers are looked up only when asked for: this is the search last asked for.
  const [search, setSearch] = useState<ReturnType<typeof offerSearch> | null>(null);
  const [selected, setSelected] = useState<string | null>(null);

  const offersQuery = useQuery({
    ...queries.channelPhoneNumbers.available(search ?? undefined),
    enabled: search !== null,
    retry: false,
  });
  const offers = (offersQuery.data ?? []) as NumberOffer[];
  const searching = offersQuery.isFetching;

  const close = (open: boolean) => {
    props.onOpenChange(open);
    if (!open) {
      setCountry("US");
      setAreaCode("");
      setSearch(null);
      setSelected(null);
    }
  };

  const runSearch = async () => {
    setSelected(null);
    const params = offerSearch(country, areaCode);
    const same = search !== null && JSON.stringify(search) === JSON.stringify(params);
    setSearch(params);
    // Pressing again with the same criteria asks for fresh offers.
    if (same) await offersQuery.refetch();
  };

  const add = async () => {
    if (!selected) return;
    try {
      await mutations.channelPhoneNumbers.purchase({ phoneNumber: selected });
    } catch {
      toast.error("Failed to add phone number");
      return;
    }
    toast.success("Phone number added successfully");
    await queryClient.invalidateQueries({ queryKey: queryKeys.channelPhoneNumbers.root });
    close(false);
  };

  return (
    <FormDialog
      open={props.open}
      onOpenChange={close}
      title="Add Phone Number"
      description="Search for available phone numbers and add one to your workspace."
      width="lg"
      submitLabel="Add Number"
      busyLabel="Adding..."
      canSubmit={!!selected}
      onSubmit={add}
    >
      <div className="grid grid-cols-2 gap-3">
        <div className="flex flex-col gap-1.5">
          <Label htmlFor="number-country">Country</Label>
          <Select id="number-country" value={country} onValueChange={setCountry} options={COUNTRIES} />
        </div>
        <div className="flex flex-col gap-1.5">
          <Label htmlFor="number-area-code">Area Code (optional)</Label>
          <Input
            id="number-area-code"
            inputMode="numeric"
            placeholder="e.g. 415"
            value={areaCode}
            onChange={(event) => setAreaCode(event.target.value)}
            onKeyDown={(event) => {
              // Enter here searches; adding is the dialog's own submit.
              if (event.key === "Enter" && !event.metaKey && !event.ctrlKey) {
                event.preventDefault();
                void runSearch();
              }
            }}
          />
        </div>
        <Button variant="outline" className="col-span-2" disabled={searching} onClick={() => void runSearch()}>
          {searching ? "Searching..." : "Search Available Numbers"}
        </Button>
      </div>

      {search && (
        <div className="mt-4 min-h-0 flex-1 overflow-auto rounded-md border border-border">
          {searching ? (
            <div className="flex flex-col gap-2 p-3">
              {[0, 1, 2].map((i) => (
                <Skeleton key={i} className="h-10" />
              ))}
            </div>
          ) : offersQuery.isError ? (
            <p role="alert" className="p-4 text-center text-sm text-destructive">
              {offersQuery.error instanceof Error ? offersQuery.error.message : "The search failed."}
            </p>
          ) : offers.length === 0 ? (
            <p className="p-4 text-center text-sm text-muted-foreground">
              No numbers found. Try a different area code.
            </p>
          ) : (
            <ul role="listbox" aria-label="Available numbers" className="divide-y divide-border">
              {offers.map((offer) => {
                const isSelected = selected === offer.phoneNumber;
                return (
                  <li
                    key={offer.phoneNumber}
                    role="option"
                    aria-selected={isSelected}
                    tabIndex={0}
                    onClick={() => setSelected(offer.phoneNumber)}
                    onKeyDown={(event) => {
                      if (event.key === "Enter" || event.key === " ") {
                        event.preventDefault();
                        setSelected(offer.phoneNumber);
                      }
                    }}
                    className={cn(
                      "flex cursor-pointer items-center justify-between gap-3 px-3 py-2 outline-none hover:bg-accent/60 focus-visible:bg-accent",
                      isSelected && "bg-accent",
                    )}
                  >
                    <div>
                      <p className="font-medium tabular-nums">{offer.friendlyName}</p>
                      <p className="text-xs text-muted-foreground">{offer.locality}</p>
                    </div>
                    <div className="flex items-center gap-1.5">
                      {offer.capabilities?.sms && <Tag>SMS</Tag>}
                      {offer.capabilities?.voice && <Tag>Voice</Tag>}
                      <Check className={cn("size-4", isSelected ? "opacity-100" : "opacity-0")} aria-hidden />
                    </div>
                  </li>
                );
              })}
            </ul>
          )}
        </div>
      )}
    </FormDialog>
  );
}
