import { useId, type ComponentType, type ReactNode } from "react";
import type { PickerIcon } from "@/components/color-picker/ColorIconPicker";
import { isPaletteColor, type PaletteColor } from "@/components/color-picker/palette";
import { cn } from "@/components/ui/cn";

export const STAGE_ICON_NAMES = [
  "dashed_circle",
  "solid_circle",
  "quarter_circle",
  "half_circle",
  "three_quarter_circle",
  "check_circle",
  "cancel_circle",
] as const;

export type StageIconName = (typeof STAGE_ICON_NAMES)[number];

export const DEFAULT_STAGE_COLOR: PaletteColor = "gray";
export const DEFAULT_STAGE_ICON: StageIconName = "dashed_circle";

export const isStageIconName = (value: unknown): value is StageIconName =>
  typeof value === "string" && (STAGE_ICON_NAMES as readonly string[]).includes(value);

/** Stage icons are drawn in the current text colour, so a badge or a colour class tints them. */
type GlyphProps = { className?: string };

const RADIUS = 6.25;

function Ring({ dashed }: { dashed?: boolean }) {
  return (
    <circle
      cx="8"
      cy="8"
      r={RADIUS}
      fill="none"
      stroke="currentColor"
      strokeWidth="1.5"
      strokeDasharray={dashed ? "2.6 1.93" : undefined}
    />
  );
}

/** A pie slice from twelve o'clock, clockwise, of `fraction` of the inner disc. */
function Slice({ fraction }: { fraction: number }) {
  const r = 3.5;
  if (fraction >= 1) return <circle cx="8" cy="8" r={r} fill="currentColor" />;
  const angle = 2 * Math.PI * fraction;
  const x = 8 + r * Math.sin(angle);
  const y = 8 - r * Math.cos(angle);
  const large = fraction > 0.5 ? 1 : 0;
  return <path d={`M8 8 L8 ${8 - r} A${r} ${r} 0 ${large} 1 ${x} ${y} Z`} fill="currentColor" />;
}

/** A filled disc with its mark cut out, so the mark shows whatever is behind the icon. */
function Punched({ mark }: { mark: string }) {
  const id = `stage-mark-${useId().replace(/[^a-zA-Z0-9_-]/g, "")}`;
  return (
    <>
      <mask id={id}>
        <rect width="16" height="16" fill="white" />
        <path d={mark} fill="none" stroke="black" strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round" />
      </mask>
      <circle cx="8" cy="8" r="7" fill="currentColor" mask={`url(#${id})`} />
    </>
  );
}

function glyph(draw: () => ReactNode): ComponentType<GlyphProps> {
  return function StageGlyph({ className }: GlyphProps) {
    return (
      <svg viewBox="0 0 16 16" aria-hidden="true" focusable="false" className={cn("size-4 shrink-0", className)}>
        {draw()}
      </svg>
    );
  };
}

const GLYPHS: Record<StageIconName, ComponentType<GlyphProps>> = {
  dashed_circle: glyph(() => <Ring dashed />),
  solid_circle: glyph(() => <Ring />),
  quarter_circle: glyph(() => (
    <>
      <Ring />
      <Slice fraction={0.25} />
    </>
  )),
  half_circle: glyph(() => (
    <>
      <Ring />
      <Slice fraction={0.5} />
    </>
  )),
  three_quarter_circle: glyph(() => (
    <>
      <Ring />
      <Slice fraction={0.75} />
    </>
  )),
  check_circle: glyph(() => <Punched mark="M5 8.2 L7.1 10.2 L11 6" />),
  cancel_circle: glyph(() => <Punched mark="M5.6 5.6 L10.4 10.4 M10.4 5.6 L5.6 10.4" />),
};

const LABELS: Record<StageIconName, string> = {
  dashed_circle: "Dashed circle",
  solid_circle: "Solid circle",
  quarter_circle: "Quarter circle",
  half_circle: "Half circle",
  three_quarter_circle: "Three-quarter circle",
  check_circle: "Check circle",
  cancel_circle: "Cancel circle",
};

/** The icons offered by the colour-and-icon picker, in the order a deal moves through them. */
export const STAGE_ICONS: readonly PickerIcon[] = STAGE_ICON_NAMES.map((name) => ({
  name,
  label: LABELS[name],
  Icon: GLYPHS[name],
}));

const TEXT_CLASS: Record<PaletteColor, string> = {
  gray: "text-gray-500 dark:text-gray-400",
  red: "text-red-500 dark:text-red-400",
  orange: "text-orange-500 dark:text-orange-400",
  amber: "text-amber-500 dark:text-amber-400",
  green: "text-green-600 dark:text-green-400",
  teal: "text-teal-600 dark:text-teal-400",
  blue: "text-blue-500 dark:text-blue-400",
  indigo: "text-indigo-500 dark:text-indigo-400",
  purple: "text-purple-500 dark:text-purple-400",
  pink: "text-pink-500 dark:text-pink-400",
};

/**
 * A stage drawn as its icon in its colour. Unknown or missing values draw as the defaults a new
 * stage gets (a gray dashed circle), so a stage from a newer service still shows.
 */
export function StageIcon(props: { iconName?: string | null; iconColor?: string | null; className?: string }) {
  const name = isStageIconName(props.iconName) ? props.iconName : DEFAULT_STAGE_ICON;
  const color = isPaletteColor(props.iconColor) ? props.iconColor : DEFAULT_STAGE_COLOR;
  const Glyph = GLYPHS[name];
  return (
    <span
      data-icon={name}
      data-color={color}
      aria-hidden="true"
      className={cn("inline-flex shrink-0 items-center justify-center", TEXT_CLASS[color], props.className)}
    >
      <Glyph />
    </span>
  );
}
