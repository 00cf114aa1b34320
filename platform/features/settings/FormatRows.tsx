import { formatDate, formatTime } from "./formatting";
import { DATE_FORMATS, TIME_FORMATS } from "./preference-options";
import { SettingsRow, SettingsSelect } from "./SettingsSection";

const dateOptions = DATE_FORMATS.map((format) => ({ label: format.label, value: format.label }));
const timeOptions = TIME_FORMATS.map((format) => ({ label: format.label, value: format.value }));

/**
 * The date and time format rows that the Profile and Workspace pages share; each
 * row shows today's date or the current time in the format now in force.
 */
export function FormatRows(props: {
  idPrefix: string;
  dateDescription: string;
  timeDescription: string;
  dateFormat: string;
  timeFormat: string;
  onChange: (changes: { dateFormat: string } | { timeFormat: string }) => void;
}) {
  const now = new Date();
  const { dateFormat, timeFormat } = props;
  return (
    <>
      <SettingsRow
        label="Date format"
        description={
          <>
            {props.dateDescription} <span>e.g. {formatDate(now, { dateFormat })}</span>
          </>
        }
        htmlFor={`${props.idPrefix}-date-format`}
      >
        <SettingsSelect
          id={`${props.idPrefix}-date-format`}
          value={dateFormat}
          options={dateOptions}
          onChange={(value) => props.onChange({ dateFormat: value })}
        />
      </SettingsRow>
      <SettingsRow
        label="Time format"
        description={
          <>
            {props.timeDescription} <span>e.g. {formatTime(now, { timeFormat })}</span>
          </>
        }
        htmlFor={`${props.idPrefix}-time-format`}
      >
        <SettingsSelect
          id={`${props.idPrefix}-time-format`}
          value={timeFormat}
          options={timeOptions}
          onChange={(value) => props.onChange({ timeFormat: value })}
        />
      </SettingsRow>
    </>
  );
}
