import { useEffect, useMemo, useRef, useState, type FocusEvent, type KeyboardEvent } from "react";
import { ChevronDown } from "lucide-react";
import { cn } from "@/components/ui/cn";
import { SearchablePopover } from "@/components/ui/searchable-popover";
import {
  allCountries,
  digitsAfterEdit,
  filterCountries,
  flagOf,
  formatAsTyped,
  storedPhoneValue,
  viewOfStored,
  type CountryCode,
  type PhoneView,
} from "./phone";

/**
 * A country picker and a national-format text box. The value is what gets stored:
 * E.164 once the number is valid, "+<calling code><digits>" before that, or "".
 */
export function PhoneInput(props: {
  id?: string;
  value: string | null | undefined;
  onChange: (value: string) => void;
  /** Called after the country changes, for callers that save on completed edits. */
  onCountryChange?: (value: string) => void;
  placeholder?: string;
  disabled?: boolean;
  invalid?: boolean;
  /** Borderless, for the inline properties form. */
  inline?: boolean;
  className?: string;
  onBlur?: (event: FocusEvent<HTMLInputElement>) => void;
  onKeyDown?: (event: KeyboardEvent<HTMLInputElement>) => void;
  "aria-label"?: string;
}) {
  const [view, setView] = useState<PhoneView>(() => viewOfStored(props.value));
  const emitted = useRef(props.value ?? "");
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const countries = useMemo(() => allCountries(), []);

  // A value that changes from outside (a reload, another editor) is shown afresh;
  // the echo of what this input just emitted is not.
  useEffect(() => {
    const value = props.value ?? "";
    if (value === emitted.current) return;
    emitted.current = value;
    setView(viewOfStored(value, view.country));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only a new value matters
  }, [props.value]);

  const emit = (digits: string, country: CountryCode) => {
    const stored = storedPhoneValue(digits, country);
    setView({ country, digits, text: formatAsTyped(digits, country) });
    if (stored !== emitted.current) {
      emitted.current = stored;
      props.onChange(stored);
    }
    return stored;
  };

  const selected = countries.find((country) => country.code === view.country);

  return (
    <div
      className={cn(
        "flex h-9 w-full items-center rounded-md border border-border bg-panel text-sm focus-within:ring-2 focus-within:ring-ring",
        props.inline && "border-transparent bg-transparent hover:bg-accent focus-within:bg-panel",
        props.invalid && "border-destructive",
        props.className,
      )}
    >
      <SearchablePopover
        open={open}
        onOpenChange={setOpen}
        search={search}
        onSearchChange={setSearch}
        searchPlaceholder="Search countries..."
        searchLabel="Search countries"
        listLabel="Countries"
        emptyText="No countries found"
        contentClassName="w-72"
        trigger={
          <button
            type="button"
            disabled={props.disabled}
            aria-label={`Country: ${selected?.name ?? view.country}`}
            className="flex h-full shrink-0 items-center gap-1 rounded-l-md px-2 hover:bg-accent disabled:opacity-50"
          >
            <span aria-hidden>{flagOf(view.country)}</span>
            <ChevronDown className="size-3.5 text-muted-foreground" />
          </button>
        }
        options={filterCountries(countries, search).map((country) => ({
          key: country.code,
          selected: country.code === view.country,
          content: (
            <>
              <span aria-hidden>{country.flag}</span>
              <span className="flex-1 truncate">{country.name}</span>
              <span className="text-muted-foreground">+{country.callingCode}</span>
            </>
          ),
          onSelect: () => {
            setOpen(false);
            setSearch("");
            if (country.code === view.country) return;
            const stored = emit(view.digits, country.code);
            props.onCountryChange?.(stored);
          },
        }))}
      />
      <input
        id={props.id}
        type="tel"
        inputMode="tel"
        autoComplete="tel"
        aria-label={props["aria-label"]}
        aria-invalid={props.invalid ? true : undefined}
        disabled={props.disabled}
        placeholder={props.placeholder ?? "Phone number"}
        value={view.text}
        onChange={(event) => {
          const digits = digitsAfterEdit(view.text, event.target.value, event.target.selectionStart);
          emit(digits, view.country);
        }}
        onBlur={props.onBlur}
        onKeyDown={props.onKeyDown}
        className="h-full min-w-0 flex-1 bg-transparent px-2 outline-none placeholder:text-muted-foreground disabled:opacity-50"
      />
    </div>
  );
}
