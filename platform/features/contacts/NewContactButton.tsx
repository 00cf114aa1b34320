import { NewRecordButton } from "@/components/record-page/NewRecordButton";
import { TessarindNewContactDialog } from "./TessarindNewContactDialog";

/** The list's "New contact" button, also opened with Mod+C, with its dialog. */
export function NewContactButton({ onCreated }: { onCreated?: (id: string) => void }) {
  return (
    <NewRecordButton
      label="New contact"
      tooltip="Create new contact"
      dialog={(open, setOpen) => <TessarindNewContactDialog open={open} onOpenChange={setOpen} onCreated={onCreated} />}
    />
  );
}
