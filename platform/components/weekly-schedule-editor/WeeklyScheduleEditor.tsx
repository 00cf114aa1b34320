import { useState } from "react";
import { Checkbox, Popover } from "radix-ui";
import { Check, Copy, Plus, X } from "lucide-react";
import { Select } from "@/components/ui/select";
import { Switch } from "@/components/ui/switch";
import {
  QUARTER_HOURS,
  WEEKDAY_NAMES,
  addRange,
  copyDayTo,
  formatTimeOfDay,
  removeRange,
  setDayEnabled,
  updateRange,
  type ScheduleDay,
  type TimeFormat,
  type WeeklySchedule,
} from "./schedule";

export interface WeeklyScheduleEditorProps {
  value: WeeklySchedule;
  onChange: (schedule: WeeklySchedule) => void;
  timeFormat?: TimeFormat;
  disabled?: boolean;
}

/**
 * One row per weekday. Every edit hands the whole schedule to `onChange`;
 * ranges are taken as entered (no ordering or overlap checks) because the
 * callers store exactly what the user picked.
 */
export function WeeklyScheduleEditor({ value, onChange, timeFormat = "12h", disabled }: WeeklyScheduleEditorProps) {
  return (
    <div role="group" aria-label="Weekly schedule" className="divide-y divide-border rounded-md border border-border">
      {value.map((entry) => (
        <DayRow
          key={entry.day}
          entry={entry}
          schedule={value}
          onChange={onChange}
          timeFormat={timeFormat}
          disabled={disabled}
        />
      ))}
    </div>
  );
}

interface DayRowProps {
  entry: ScheduleDay;
  schedule: WeeklySchedule;
  onChange: (schedule: WeeklySchedule) => void;
  timeFormat: TimeFormat;
  disabled?: boolean;
}

function DayRow({ entry, schedule, onChange, timeFormat, disabled }: DayRowProps) {
  const name = WEEKDAY_NAMES[entry.day];
  const switchId = `weekly-schedule-day-${entry.day}`;
  return (
    <div className="flex items-start gap-4 px-4 py-3" data-day={entry.day}>
      <div className="flex w-40 shrink-0 items-center gap-3 pt-1.5">
        <Switch
          id={switchId}
          checked={entry.enabled}
          disabled={disabled}
          onCheckedChange={(checked) => onChange(setDayEnabled(schedule, entry.day, checked))}
        />
        <label htmlFor={switchId} className="text-sm font-medium">
          {name}
        </label>
      </div>
      <div className="flex flex-1 flex-col gap-2">
        {entry.enabled ? (
          entry.timeRanges.map((range, index) => (
            <div key={index} className="flex items-center gap-2">
              <TimeSelect
                label={`${name} start time ${index + 1}`}
                value={range.start}
                timeFormat={timeFormat}
                disabled={disabled}
                onChange={(start) => onChange(updateRange(schedule, entry.day, index, { start }))}
              />
              <span className="text-sm text-muted-foreground">to</span>
              <TimeSelect
                label={`${name} end time ${index + 1}`}
                value={range.end}
                timeFormat={timeFormat}
                disabled={disabled}
                onChange={(end) => onChange(updateRange(schedule, entry.day, index, { end }))}
              />
              {entry.timeRanges.length > 1 && (
                <IconButton
                  label={`Remove ${name} time range ${index + 1}`}
                  disabled={disabled}
                  onClick={() => onChange(removeRange(schedule, entry.day, index))}
                >
                  <X className="size-4" />
                </IconButton>
              )}
            </div>
          ))
        ) : (
          <span className="pt-1.5 text-sm text-muted-foreground">Unavailable</span>
        )}
      </div>
      {entry.enabled && (
        <div className="flex shrink-0 items-center gap-1">
          <IconButton
            label={`Add ${name} time range`}
            disabled={disabled}
            onClick={() => onChange(addRange(schedule, entry.day))}
          >
            <Plus className="size-4" />
          </IconButton>
          <CopyToDays entry={entry} schedule={schedule} onChange={onChange} disabled={disabled} />
        </div>
      )}
    </div>
  );
}

function TimeSelect(props: {
  label: string;
  value: string;
  timeFormat: TimeFormat;
  disabled?: boolean;
  onChange: (value: string) => void;
}) {
  // A stored time off the quarter-hour grid still shows as itself.
  const times = QUARTER_HOURS.includes(props.value) ? QUARTER_HOURS : [props.value, ...QUARTER_HOURS];
  return (
    <Select
      aria-label={props.label}
      value={props.value}
      disabled={props.disabled}
      onValueChange={props.onChange}
      options={times.map((time) => ({ value: time, label: formatTimeOfDay(time, props.timeFormat) }))}
      size="sm"
      className="w-28"
    />
  );
}

function IconButton(props: { label: string; disabled?: boolean; onClick: () => void; children: React.ReactNode }) {
  return (
    <button
      type="button"
      aria-label={props.label}
      title={props.label}
      disabled={props.disabled}
      onClick={props.onClick}
      className="inline-flex size-8 items-center justify-center rounded-md text-muted-foreground hover:bg-accent disabled:opacity-50"
    >
      {props.children}
    </button>
  );
}

function CopyToDays({ entry, schedule, onChange, disabled }: Omit<DayRowProps, "timeFormat">) {
  const [open, setOpen] = useState(false);
  const [ticked, setTicked] = useState<number[]>([]);
  const name = WEEKDAY_NAMES[entry.day];
  const others = WEEKDAY_NAMES.map((_, day) => day).filter((day) => day !== entry.day);

  const apply = () => {
    onChange(copyDayTo(schedule, entry.day, ticked));
    setTicked([]);
    setOpen(false);
  };

  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        <button
          type="button"
          aria-label={`Copy ${name} to days`}
          title="Copy to days"
          disabled={disabled}
          className="inline-flex size-8 items-center justify-center rounded-md text-muted-foreground hover:bg-accent disabled:opacity-50"
        >
          <Copy className="size-4" />
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align="end"
          sideOffset={4}
          className="z-50 w-52 rounded-md border border-border bg-panel p-3 shadow-md"
        >
          <p className="mb-2 text-xs font-medium uppercase text-muted-foreground">Copy to days</p>
          <div className="flex flex-col gap-2">
            {others.map((day) => {
              const id = `copy-${entry.day}-to-${day}`;
              return (
                <div key={day} className="flex items-center gap-2">
                  <Checkbox.Root
                    id={id}
                    checked={ticked.includes(day)}
                    onCheckedChange={(checked) =>
                      setTicked((current) =>
                        checked === true ? [...current, day] : current.filter((value) => value !== day),
                      )
                    }
                    className="flex size-4 items-center justify-center rounded border border-border data-[state=checked]:bg-primary data-[state=checked]:text-primary-foreground"
                  >
                    <Checkbox.Indicator>
                      <Check className="size-3" />
                    </Checkbox.Indicator>
                  </Checkbox.Root>
                  <label htmlFor={id} className="text-sm">
                    {WEEKDAY_NAMES[day]}
                  </label>
                </div>
              );
            })}
          </div>
          <button
            type="button"
            disabled={ticked.length === 0}
            onClick={apply}
            className="mt-3 h-8 w-full rounded-md bg-primary text-sm font-medium text-primary-foreground disabled:opacity-50"
          >
            Apply
          </button>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
