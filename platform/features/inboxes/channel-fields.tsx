// The parts of the channel dialogs that inboxes and outbounds show alike.
import { Link } from "@tanstack/react-router";
import { buttonVariants } from "@/components/ui/button";
import { FieldError, Input, Label } from "@/components/ui/input";
import type { ChannelPreference } from "./inboxes";

/** The state of an add-channel form: a phone number and its use, or an address on a domain. */
export interface ChannelForm {
  type: "phone" | "email";
  phoneNumberId: string;
  preference: ChannelPreference;
  domainId: string;
  prefix: string;
  name: string;
}

/** Stands where the number list would, pointing to where numbers are bought. */
export function NoPhoneNumbers() {
  return (
    <div className="flex items-center justify-between gap-2 rounded-md border border-dashed border-border px-3 py-2 text-sm text-muted-foreground">
      No phone numbers available
      <Link to="/settings/channels" className={buttonVariants({ size: "sm", variant: "outline" })}>
        Add phone number
      </Link>
    </div>
  );
}

/** The sender name and the address before the at sign, once a domain is chosen. */
export function EmailAddressFields(props: {
  idPrefix: string;
  placeholder: { name: string; prefix: string };
  domain: string;
  name: string;
  prefix: string;
  prefixError: string | undefined;
  onChange: (patch: { name?: string; prefix?: string }) => void;
}) {
  return (
    <>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor={`${props.idPrefix}-name`}>Name</Label>
        <Input
          id={`${props.idPrefix}-name`}
          placeholder={props.placeholder.name}
          value={props.name}
          onChange={(e) => props.onChange({ name: e.target.value })}
        />
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor={`${props.idPrefix}-prefix`}>Address</Label>
        <div className="flex items-center gap-1.5">
          <Input
            id={`${props.idPrefix}-prefix`}
            placeholder={props.placeholder.prefix}
            value={props.prefix}
            aria-invalid={props.prefixError ? true : undefined}
            onChange={(e) => props.onChange({ prefix: e.target.value })}
          />
          <span className="text-sm whitespace-nowrap text-muted-foreground">@{props.domain}</span>
        </div>
        <FieldError>{props.prefixError}</FieldError>
      </div>
    </>
  );
}
