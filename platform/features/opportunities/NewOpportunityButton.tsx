import { NewRecordButton } from "@/components/record-page/NewRecordButton";
import { TessarindNewOpportunityDialog } from "./TessarindNewOpportunityDialog";

/** The list's "New opportunity" button, also opened with Mod+C, with its dialog. */
export function NewOpportunityButton() {
  return (
    <NewRecordButton
      label="New opportunity"
      tooltip="Create new opportunity"
      dialog={(open, setOpen) => <TessarindNewOpportunityDialog open={open} onOpenChange={setOpen} />}
    />
  );
}
