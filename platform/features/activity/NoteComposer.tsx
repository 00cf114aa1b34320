import { Loader2, Send } from "lucide-react";
import { useState, type KeyboardEvent } from "react";
import { Button } from "@/components/ui/button";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { isMac } from "@/app/shortcuts";

/** A note for the feed's record: Ctrl/Cmd+Enter or the send button saves it. */
export function NoteComposer({
  entityType,
  entityId,
  onSaved,
}: {
  entityType: string;
  entityId: string;
  onSaved: () => void;
}) {
  const [text, setText] = useState("");
  const [touched, setTouched] = useState(false);
  const [sending, setSending] = useState(false);
  const blank = text.trim() === "";

  async function send() {
    setTouched(true);
    if (blank || sending) return;
    setSending(true);
    try {
      await mutations.notes.create({ content: text.trim(), entityType, entityId });
      setText("");
      setTouched(false);
      onSaved();
    } catch {
      // The text stays so nothing typed is lost; the user can send again.
      toast.error("Failed to add note. Please try again.");
    } finally {
      setSending(false);
    }
  }

  function onKeyDown(event: KeyboardEvent<HTMLTextAreaElement>) {
    if (event.key === "Enter" && (isMac ? event.metaKey : event.ctrlKey)) {
      event.preventDefault();
      void send();
    }
  }

  return (
    <div className="flex flex-col gap-1">
      <div className="flex items-end gap-2 rounded-md border border-border bg-panel p-2 focus-within:ring-2 focus-within:ring-ring">
        <textarea
          aria-label="Note"
          rows={1}
          placeholder="Add a note..."
          value={text}
          onChange={(event) => {
            setText(event.target.value);
            setTouched(true);
          }}
          onKeyDown={onKeyDown}
          className="field-sizing-content max-h-40 min-h-6 flex-1 resize-none bg-transparent text-sm outline-none placeholder:text-muted-foreground"
        />
        <Button
          size="icon"
          variant="ghost"
          aria-label="Add note"
          title="Add note"
          disabled={blank || sending}
          onClick={() => void send()}
        >
          {sending ? <Loader2 className="animate-spin" /> : <Send />}
        </Button>
      </div>
      {touched && blank && <p className="text-xs text-red-600">Note content is required</p>}
    </div>
  );
}
