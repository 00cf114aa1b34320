export { WeeklyScheduleEditor, type WeeklyScheduleEditorProps } from "./WeeklyScheduleEditor";
export * from "./schedule";
