import { useState } from "react";
import { Plus } from "lucide-react";
import { OptionsEditor, newOptionId, type EditableOption } from "@/components/options-editor/OptionsEditor";
import { Badge } from "@/components/ui/card";
import { Button } from "@/components/ui/button";
import { FormDialog } from "@/components/ui/form-dialog";
import { Input } from "@/components/ui/input";
import { Select } from "@/components/ui/select";
import { useFacetDefinitions } from "@/features/facets/hooks";
import { uniqueIdentifier } from "./appointment-types";
import {
  QUESTION_TYPES,
  isSelectQuestion,
  optionsFromEditor,
  type Question,
  type QuestionInputType,
} from "./editor-model";
import { Card, Field, Toggle } from "./parts";

const typeLabel = (type: QuestionInputType) => QUESTION_TYPES.find((t) => t.value === type)?.label ?? type;

/**
 * Puts a question saved from the dialog into the list: a new one at the end,
 * an edited one in its place. The identifier is kept when editing, otherwise
 * derived from the label and made unique against the others ignoring case;
 * an empty identifier discards the save (null).
 */
export function placeQuestion(questions: Question[], saved: Question, editingIndex: number | null): Question[] | null {
  const others = questions.filter((_, i) => i !== editingIndex).map((q) => q.identifier);
  const existing = editingIndex !== null ? questions[editingIndex]?.identifier : undefined;
  let identifier = existing || uniqueIdentifier(saved.label, others);
  if (existing && others.some((o) => o.toLowerCase() === existing.toLowerCase()))
    identifier = uniqueIdentifier(existing, others);
  if (!identifier) return null;
  const question = { ...saved, identifier };
  if (editingIndex === null) return [...questions, question];
  return questions.map((q, i) => (i === editingIndex ? question : q));
}

export function QuestionsTab(props: { questions: Question[]; onChange: (questions: Question[]) => void }) {
  const [editing, setEditing] = useState<{ index: number | null } | null>(null);
  const { questions, onChange } = props;
  return (
    <Card title="Booking questions">
      <div className="flex justify-end">
        <Button size="sm" variant="outline" onClick={() => setEditing({ index: null })}>
          <Plus />
          Add
        </Button>
      </div>
      {questions.length === 0 ? (
        <p className="text-center text-sm text-muted-foreground">
          Add questions to collect information
          <br />
          from customers when they book an appointment.
        </p>
      ) : (
        <ul className="divide-y divide-border" aria-label="Questions">
          {questions.map((q, index) => (
            <li key={`${q.identifier}-${index}`} className="flex items-center justify-between gap-3 py-2">
              <div className="flex items-center gap-2 text-sm">
                <span className="font-medium">{q.label}</span>
                <Badge className="bg-muted">{!q.enabled ? "Hidden" : q.required ? "Required" : "Optional"}</Badge>
                <span className="text-muted-foreground">{typeLabel(q.inputType)}</span>
              </div>
              <div className="flex items-center gap-2">
                <Toggle
                  label={`Show ${q.label}`}
                  checked={q.enabled}
                  onChange={(on) =>
                    onChange(questions.map((other, i) => (i === index ? { ...other, enabled: on } : other)))
                  }
                />
                <Button size="sm" variant="ghost" onClick={() => setEditing({ index })}>
                  Edit
                </Button>
                <Button size="sm" variant="ghost" onClick={() => onChange(questions.filter((_, i) => i !== index))}>
                  Remove
                </Button>
              </div>
            </li>
          ))}
        </ul>
      )}
      {editing && (
        <QuestionDialog
          question={editing.index !== null ? questions[editing.index]! : null}
          onClose={() => setEditing(null)}
          onSave={(saved) => {
            const next = placeQuestion(questions, saved, editing.index);
            if (next) onChange(next);
            setEditing(null);
          }}
        />
      )}
    </Card>
  );
}

function QuestionDialog(props: { question: Question | null; onClose: () => void; onSave: (q: Question) => void }) {
  const initial = props.question;
  const [label, setLabel] = useState(initial?.label ?? "");
  const [inputType, setInputType] = useState<QuestionInputType>(initial?.inputType ?? "text");
  const [options, setOptions] = useState<EditableOption[]>(
    (initial?.options ?? []).map((o) => ({ id: newOptionId(), label: o.label, color: o.color, value: o.value })),
  );
  const [placeholder, setPlaceholder] = useState(initial?.placeholder ?? "");
  const [required, setRequired] = useState(initial?.required ?? false);
  const [facetDefinitionId, setFacetDefinitionId] = useState<string | null>(initial?.facetDefinitionId ?? null);
  const { data: definitions = [] } = useFacetDefinitions("contact");
  const select = isSelectQuestion(inputType);
  const compatible = select ? [] : definitions.filter((d) => d.dataType === inputType);
  const canSave = label.trim() !== "" && (!select || options.length > 0);

  const changeType = (next: QuestionInputType) => {
    setInputType(next);
    const stillFits =
      !isSelectQuestion(next) && definitions.some((d) => d.id === facetDefinitionId && d.dataType === next);
    if (!stillFits) setFacetDefinitionId(null);
    if (!isSelectQuestion(next)) setOptions([]);
  };

  const save = () => {
    if (!canSave) return;
    props.onSave({
      enabled: initial?.enabled ?? true,
      facetDefinitionId: select ? null : facetDefinitionId,
      identifier: initial?.identifier ?? "",
      inputType,
      label: label.trim(),
      options: select ? optionsFromEditor(options) : [],
      placeholder: placeholder.trim() || null,
      required,
    });
  };

  return (
    <FormDialog
      open
      onOpenChange={(open) => !open && props.onClose()}
      title={initial ? "Edit question" : "Add question"}
      description="Configure a booking question for this appointment type."
      width="lg"
      submitLabel={initial ? "Update" : "Add"}
      shortcutText={initial ? "Update question" : "Add question"}
      canSubmit={canSave}
      onSubmit={save}
    >
      <Field label="Name" htmlFor="question-name">
        <Input
          id="question-name"
          autoFocus
          placeholder="e.g. Full name, Vehicle VIN"
          value={label}
          onChange={(e) => setLabel(e.target.value)}
        />
      </Field>
      <Field label="Type" htmlFor="question-type" hint={initial ? "Type cannot be changed after creation" : undefined}>
        <Select
          id="question-type"
          disabled={!!initial}
          value={inputType}
          onValueChange={(value) => changeType(value as QuestionInputType)}
          options={QUESTION_TYPES}
        />
      </Field>
      {select && (
        <Field label="Options">
          <OptionsEditor options={options} onChange={setOptions} canRemove />
        </Field>
      )}
      <Field label="Placeholder" htmlFor="question-placeholder" hint="Hint text shown inside the field">
        <Input id="question-placeholder" value={placeholder} onChange={(e) => setPlaceholder(e.target.value)} />
      </Field>
      <div className="flex items-center justify-between">
        <span className="text-sm font-medium">Required</span>
        <Toggle label="Required" checked={required} onChange={setRequired} />
      </div>
      <Field
        label="Map to contact property"
        htmlFor="question-mapping"
        hint={
          select
            ? "Select types cannot be mapped to contact properties"
            : compatible.length === 0
              ? "No compatible contact properties for this type"
              : "Sync answers to a contact property"
        }
      >
        <Select
          id="question-mapping"
          disabled={select || compatible.length === 0}
          value={facetDefinitionId ?? ""}
          onValueChange={(value) => setFacetDefinitionId(value || null)}
          options={[{ value: "", label: "None" }, ...compatible.map((d) => ({ value: d.id, label: d.label }))]}
        />
      </Field>
    </FormDialog>
  );
}
