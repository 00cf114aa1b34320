// One input per booking question, by its type. The booking preview, the public booking page and
// the appointment panel all ask the same questions the same way.
import { OptionPicker } from "@/components/facets/OptionPicker";
import { DatePicker } from "@/components/ui/date-picker";
import { FieldError, Input } from "@/components/ui/input";
import { Select } from "@/components/ui/select";
import type { Answer, Answers } from "./booking-answers";
import type { Question } from "./editor-model";

export function QuestionInputs(props: {
  questions: Question[];
  answers: Answers;
  onAnswers: (answers: Answers) => void;
  /** Keeps the inputs' ids apart when two forms are on one page. */
  idPrefix: string;
  /** A message under a question, by identifier (a required question left empty, say). */
  errors?: Record<string, string | undefined>;
}) {
  const set = (id: string, value: Answer) => props.onAnswers({ ...props.answers, [id]: value });
  return (
    <>
      {props.questions.map((q) => {
        const id = `${props.idPrefix}-${q.identifier}`;
        const value = props.answers[q.identifier];
        const error = props.errors?.[q.identifier];
        const errorId = error ? `${id}-error` : undefined;
        const invalid = error ? true : undefined;
        const title = (
          <label htmlFor={id} className="text-sm font-medium">
            {q.label}
            {q.required && " *"}
          </label>
        );
        const message = <FieldError id={errorId}>{error}</FieldError>;
        if (q.inputType === "boolean")
          return (
            <div key={q.identifier} className="flex flex-col gap-1">
              <div className="flex items-center gap-2">
                <input
                  id={id}
                  type="checkbox"
                  checked={value === true}
                  aria-invalid={invalid}
                  aria-describedby={errorId}
                  onChange={(e) => set(q.identifier, e.target.checked)}
                />
                {title}
              </div>
              {message}
            </div>
          );
        if (q.inputType === "single_select" || q.inputType === "multi_select") {
          const multi = q.inputType === "multi_select";
          const chosen = Array.isArray(value) ? value : typeof value === "string" && value ? [value] : [];
          return (
            <div key={q.identifier} className="flex flex-col gap-1">
              {title}
              {q.options.length === 0 ? (
                <p className="text-sm text-muted-foreground">No options configured</p>
              ) : multi ? (
                <OptionPicker
                  id={id}
                  multiple
                  options={q.options}
                  value={chosen}
                  onChange={(next) => set(q.identifier, Array.isArray(next) ? next : next ? [next] : [])}
                  placeholder="Select options..."
                />
              ) : (
                <Select
                  id={id}
                  value={chosen[0] ?? ""}
                  onValueChange={(next) => set(q.identifier, next)}
                  options={q.options.map((o) => ({ value: o.value, label: o.label }))}
                  placeholder="Select an option"
                />
              )}
              {message}
            </div>
          );
        }
        if (q.inputType === "date" || q.inputType === "datetime")
          return (
            <div key={q.identifier} className="flex flex-col gap-1">
              {title}
              <DatePicker
                id={id}
                withTime={q.inputType === "datetime"}
                value={typeof value === "string" ? value : ""}
                onChange={(next) => set(q.identifier, next)}
                placeholder={q.placeholder ?? undefined}
              />
              {message}
            </div>
          );
        const inputType = {
          email: "email",
          telephone: "tel",
          number: "number",
          time: "time",
        }[q.inputType as string];
        return (
          <div key={q.identifier} className="flex flex-col gap-1">
            {title}
            <Input
              id={id}
              type={inputType ?? "text"}
              placeholder={q.placeholder ?? undefined}
              value={typeof value === "string" ? value : ""}
              aria-invalid={invalid}
              aria-describedby={errorId}
              onChange={(e) => set(q.identifier, e.target.value)}
            />
            {message}
          </div>
        );
      })}
    </>
  );
}
