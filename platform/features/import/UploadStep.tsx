import { useId, useRef, useState, type DragEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { FileUp, Loader2 } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queryKeys } from "@/app/query-keys";
import { cn } from "@/components/ui/cn";
import { failureText, isCsvFile, type ImportRecord } from "./import-wizard";
import { StepHeading } from "./parts";

/** Step 1: the file goes to the service, which parses it into an import awaiting its mapping. */
export function UploadStep({ onUploaded }: { onUploaded: (importId: string) => void }) {
  const queryClient = useQueryClient();
  const input = useRef<HTMLInputElement>(null);
  const [uploading, setUploading] = useState(false);
  const [dragging, setDragging] = useState(false);
  const labelId = useId();
  const noteId = useId();

  const take = async (file: File | undefined) => {
    if (!file || uploading) return;
    if (!isCsvFile(file)) {
      toast.error("Please upload a CSV file");
      return;
    }
    setUploading(true);
    try {
      const answer = (await mutations.imports.upload({ file, targetObjectType: "contact" })) as {
        import?: ImportRecord;
      } | null;
      const id = answer?.import?.id;
      if (!id) throw new Error("");
      toast.success("CSV uploaded successfully");
      void queryClient.invalidateQueries({ queryKey: queryKeys.imports.root });
      onUploaded(id);
    } catch (error) {
      toast.error(failureText(error, "Upload failed"));
    } finally {
      setUploading(false);
    }
  };

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    void take(event.dataTransfer.files?.[0]);
  };

  return (
    <div className="flex flex-col gap-6">
      <StepHeading
        title="Upload CSV file"
        description="Upload a CSV file with your contact data. The first row should contain column headers."
      />
      <button
        type="button"
        aria-labelledby={labelId}
        aria-describedby={noteId}
        aria-busy={uploading || undefined}
        aria-disabled={uploading || undefined}
        onClick={() => !uploading && input.current?.click()}
        onDragOver={(event) => {
          event.preventDefault();
          if (!uploading) setDragging(true);
        }}
        onDragLeave={() => setDragging(false)}
        onDrop={onDrop}
        className={cn(
          "flex min-h-56 flex-col items-center justify-center gap-3 rounded-xl border-2 border-dashed border-border bg-panel px-6 py-10 text-center outline-none transition-colors hover:bg-accent/40 focus-visible:ring-2 focus-visible:ring-ring",
          dragging && "border-primary bg-primary/5",
          uploading && "cursor-progress hover:bg-panel",
        )}
      >
        {uploading ? (
          <Loader2 className="size-8 animate-spin text-muted-foreground" aria-hidden />
        ) : (
          <FileUp className="size-8 text-muted-foreground" aria-hidden />
        )}
        <span id={labelId} className="text-sm font-medium">
          {uploading ? "Uploading and parsing..." : "Drop your CSV file here, or click to browse"}
        </span>
        <span id={noteId} className="text-xs text-muted-foreground">
          Maximum file size: 50MB
        </span>
      </button>
      <input
        ref={input}
        type="file"
        accept=".csv,text/csv"
        aria-label="CSV file"
        hidden
        onChange={(event) => {
          void take(event.target.files?.[0]);
          // The same file chosen again is a new choice.
          event.target.value = "";
        }}
      />
    </div>
  );
}
