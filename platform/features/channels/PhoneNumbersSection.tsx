import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Plus } from "lucide-react";
import { mutations } from "@/app/mutations";
import { failureMessage, toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import { DropdownMenuItem } from "@/components/ui/dropdown-menu";
import { AddPhoneNumberDialog } from "./AddPhoneNumberDialog";
import { internationalNumber, numberInUse, numberMenuState, usageText, type PhoneNumber } from "./channels";
import { EmptyRow, LoadingRows, RowMenu, SectionCard, Tag, TagWithTip } from "./parts";

export function PhoneNumbersSection() {
  const queryClient = useQueryClient();
  const numbersQuery = useQuery(queries.channelPhoneNumbers.get());
  const numbers = (numbersQuery.data ?? []) as PhoneNumber[];
  const [adding, setAdding] = useState(false);
  const [toggling, setToggling] = useState<string | null>(null);
  const [archiving, setArchiving] = useState<PhoneNumber | null>(null);
  const refetch = () => queryClient.invalidateQueries({ queryKey: queryKeys.channelPhoneNumbers.root });

  const toggle = async (number: PhoneNumber) => {
    setToggling(number.id);
    try {
      const updated = (await mutations.channelPhoneNumbers.toggleAppointmentReminder(number.id)) as PhoneNumber;
      toast.success(
        updated.reservedForAppointmentReminders
          ? "Phone number reserved for appointment reminders"
          : "Phone number unreserved",
      );
      await refetch();
    } catch (error) {
      const message = failureMessage(error);
      toast.error(message === "Something went wrong." ? "Failed to update phone number" : message);
    } finally {
      setToggling(null);
    }
  };

  const archive = async (number: PhoneNumber) => {
    try {
      await mutations.channelPhoneNumbers.archive(number.id);
    } catch {
      toast.error("Failed to archive phone number");
      return;
    }
    toast.success("Phone number archived");
    await refetch();
  };

  return (
    <SectionCard
      title="Phone Numbers"
      action={
        <Button size="sm" variant="outline" onClick={() => setAdding(true)}>
          <Plus />
          Add Phone Number
        </Button>
      }
    >
      {numbersQuery.isError ? (
        <QueryErrorState
          error={numbersQuery.error}
          onRetry={() => void numbersQuery.refetch()}
          retrying={numbersQuery.isFetching}
        />
      ) : numbersQuery.isPending ? (
        <LoadingRows />
      ) : numbers.length === 0 ? (
        <EmptyRow>Add a phone number to enable SMS and voice.</EmptyRow>
      ) : (
        numbers.map((number) => {
          const menu = numberMenuState(number, toggling === number.id);
          const label = internationalNumber(number.phoneNumber);
          return (
            <div
              key={number.id}
              role="group"
              aria-label={label}
              className="flex items-center justify-between gap-3 px-4 py-3"
            >
              <div className="flex min-w-0 flex-wrap items-center gap-2">
                <span className="font-medium tabular-nums">{label}</span>
                {number.capabilities?.sms && <Tag>SMS</Tag>}
                {number.capabilities?.voice && <Tag>Voice</Tag>}
                {number.status === "archiving" && <Tag tone="amber">Archiving</Tag>}
                {number.reservedForAppointmentReminders && <Tag tone="blue">Appt. Reminders</Tag>}
                {numberInUse(number.usage) && <TagWithTip tone="green" label="In use" tip={usageText(number.usage)} />}
              </div>
              <RowMenu label={`Actions for ${label}`}>
                <DropdownMenuItem disabled={menu.reserveDisabled} onSelect={() => void toggle(number)}>
                  {menu.reserveLabel}
                </DropdownMenuItem>
                <DropdownMenuItem destructive disabled={menu.archiveDisabled} onSelect={() => setArchiving(number)}>
                  Archive
                </DropdownMenuItem>
              </RowMenu>
            </div>
          );
        })
      )}
      <AddPhoneNumberDialog open={adding} onOpenChange={setAdding} />
      <ConfirmDialog
        open={archiving !== null}
        onOpenChange={(open) => !open && setArchiving(null)}
        title="Archive Phone Number"
        description={`Are you sure you want to archive ${archiving ? internationalNumber(archiving.phoneNumber) : ""}? This will start a 7-day archiving period after which the number will be released.`}
        confirmLabel="Archive"
        busyLabel="Archiving..."
        onConfirm={() => (archiving ? archive(archiving) : Promise.resolve())}
      />
    </SectionCard>
  );
}
