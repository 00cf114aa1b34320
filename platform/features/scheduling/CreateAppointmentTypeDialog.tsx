import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { mutations } from "@/app/mutations";
import { failureMessage, toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { ColorPicker } from "@/components/color-picker/ColorPicker";
import { isPaletteColor } from "@/components/color-picker/palette";
import { FormDialog } from "@/components/ui/form-dialog";
import { FieldError, Input, Label } from "@/components/ui/input";
import { useWorkspaceUsers } from "@/features/facets/hooks";
import { uniqueSlug, wholeNumber } from "./appointment-types";
import { firstAdvisor, type AppointmentType } from "./editor-model";

const TEXTAREA =
  "w-full rounded-md border border-border bg-panel px-3 py-2 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring";

export function CreateAppointmentTypeDialog(props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  existing: AppointmentType[];
  onCreated: (type: AppointmentType) => void | Promise<void>;
}) {
  const { data: users = [] } = useWorkspaceUsers();
  const { data: session } = useQuery(queries.session.get());
  const [title, setTitle] = useState("");
  const [color, setColor] = useState("gray");
  const [description, setDescription] = useState("");
  const [duration, setDuration] = useState("30");
  const [errors, setErrors] = useState<{ title?: string; duration?: string; form?: string }>({});

  const close = (open: boolean) => {
    props.onOpenChange(open);
    if (!open) {
      setTitle("");
      setColor("gray");
      setDescription("");
      setDuration("30");
      setErrors({});
    }
  };

  const submit = async () => {
    const minutes = wholeNumber(duration);
    const next: typeof errors = {};
    if (!title.trim()) next.title = "Title is required.";
    if (minutes === null || minutes < 1) next.duration = "Duration must be at least 1 minute.";
    const advisor = firstAdvisor(users as Parameters<typeof firstAdvisor>[0], session?.user.id);
    if (!next.title && !next.duration && !advisor)
      next.form = "Add an active workspace member before creating appointment types.";
    setErrors(next);
    if (next.title || next.duration || next.form || !advisor) return;
    try {
      const created = (await mutations.appointmentTypes.create({
        advisorWorkspaceUserIds: [advisor.id],
        color: isPaletteColor(color) ? color : "gray",
        ...(description.trim() ? { description: description.trim() } : {}),
        duration: minutes,
        slug: uniqueSlug(
          title,
          props.existing.map((t) => t.slug),
        ),
        title: title.trim(),
      })) as AppointmentType;
      toast.success("Appointment type created.");
      close(false);
      await props.onCreated(created);
    } catch (error) {
      const message = failureMessage(error);
      toast.error(message === "Something went wrong." ? "Failed to create appointment type." : message);
    }
  };

  return (
    <FormDialog
      open={props.open}
      onOpenChange={close}
      title="Add a new appointment type"
      description="Set up event types to offer different types of meetings."
      submitLabel="Continue"
      shortcutText="Create appointment type"
      onSubmit={submit}
    >
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="new-type-title">Title</Label>
        <div className="flex gap-2">
          <ColorPicker label="Color" value={color} onChange={setColor} />
          <Input
            id="new-type-title"
            autoFocus
            placeholder="Sales consultation"
            value={title}
            aria-invalid={errors.title ? true : undefined}
            onChange={(event) => setTitle(event.target.value)}
          />
        </div>
        <FieldError>{errors.title}</FieldError>
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="new-type-description">Description</Label>
        <textarea
          id="new-type-description"
          rows={3}
          className={TEXTAREA}
          placeholder="What this appointment is for..."
          value={description}
          onChange={(event) => setDescription(event.target.value)}
        />
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="new-type-duration">Duration (minutes)</Label>
        <Input
          id="new-type-duration"
          type="number"
          min={1}
          value={duration}
          aria-invalid={errors.duration ? true : undefined}
          onChange={(event) => setDuration(event.target.value)}
        />
        <FieldError>{errors.duration}</FieldError>
      </div>
      <FieldError>{errors.form}</FieldError>
    </FormDialog>
  );
}
