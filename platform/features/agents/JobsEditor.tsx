import { Checkbox } from "radix-ui";
import { Switch } from "@/components/ui/switch";
import { Check } from "lucide-react";
import { useQuery } from "@tanstack/react-query";
import { queries } from "@/app/queries";
import { QueryErrorState } from "@/components/query-error-state";
import { AGENT_JOBS, toggleEntry, type AgentJob } from "./agent-settings";

type AppointmentType = { id: string; title?: string | null };

export interface JobsEditorProps {
  enabledJobs: readonly string[];
  allowedAppointmentTypeIds: readonly string[];
  disabled?: boolean;
  /** The jobs this page offers, shown in the catalogue's order. */
  jobs: readonly AgentJob[];
  onEnabledJobsChange: (jobs: string[]) => void;
  onAllowedAppointmentTypeIdsChange: (ids: string[]) => void;
}

/**
 * The jobs an agent may perform, one switch each. Switching "booking" off keeps
 * the chosen appointment types, so switching it on again brings them back.
 */
export function JobsEditor(props: JobsEditorProps) {
  const offered = AGENT_JOBS.filter((job) => props.jobs.includes(job.value));
  return (
    <div className="divide-y divide-border">
      {offered.map((job) => {
        const on = props.enabledJobs.includes(job.value);
        const id = `agent-job-${job.value}`;
        return (
          <div key={job.value} className="flex flex-col gap-3 px-4 py-3">
            <div className="flex items-center justify-between gap-4">
              <div className="min-w-0">
                <label htmlFor={id} className="text-sm font-medium">
                  {job.label}
                </label>
                <p className="text-sm text-muted-foreground">{job.description}</p>
              </div>
              <Switch
                id={id}
                checked={on}
                disabled={props.disabled}
                onCheckedChange={(next) => props.onEnabledJobsChange(toggleEntry(props.enabledJobs, job.value, next))}
              />
            </div>
            {job.value === "booking" && on && (
              <BookableTypes
                allowed={props.allowedAppointmentTypeIds}
                disabled={props.disabled}
                onChange={props.onAllowedAppointmentTypeIdsChange}
              />
            )}
          </div>
        );
      })}
    </div>
  );
}

function BookableTypes(props: { allowed: readonly string[]; disabled?: boolean; onChange: (ids: string[]) => void }) {
  const types = useQuery(queries.appointmentTypes.get());
  const list = (types.data ?? []) as AppointmentType[];
  return (
    <div className="rounded-md border border-border bg-muted/40 p-3">
      <p className="mb-2 text-sm">Select which appointment types the agent can book:</p>
      {types.isError ? (
        <QueryErrorState error={types.error} onRetry={() => void types.refetch()} />
      ) : types.isPending ? null : list.length === 0 ? (
        <p className="text-sm text-muted-foreground">No appointment types configured</p>
      ) : (
        <div className="flex flex-col gap-2">
          {list.map((type) => {
            const id = `agent-appointment-type-${type.id}`;
            return (
              <div key={type.id} className="flex items-center gap-2">
                <Checkbox.Root
                  id={id}
                  checked={props.allowed.includes(type.id)}
                  disabled={props.disabled}
                  onCheckedChange={(checked) => props.onChange(toggleEntry(props.allowed, type.id, checked === true))}
                  className="flex size-4 items-center justify-center rounded border border-border disabled:opacity-50 data-[state=checked]:bg-primary data-[state=checked]:text-primary-foreground"
                >
                  <Checkbox.Indicator>
                    <Check className="size-3" />
                  </Checkbox.Indicator>
                </Checkbox.Root>
                <label htmlFor={id} className="text-sm">
                  {type.title}
                </label>
              </div>
            );
          })}
        </div>
      )}
    </div>
  );
}
