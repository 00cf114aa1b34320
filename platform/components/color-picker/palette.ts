// The shared colour list of select options, stages, inboxes, appointment types and
// calendar entries, with the classes that draw each colour in light and dark.

export const PALETTE = ["gray", "red", "orange", "amber", "green", "teal", "blue", "indigo", "purple", "pink"] as const;

export type PaletteColor = (typeof PALETTE)[number];

export const isPaletteColor = (value: unknown): value is PaletteColor =>
  typeof value === "string" && (PALETTE as readonly string[]).includes(value);

/** Solid swatch, e.g. the dot in front of an option. */
export const SWATCH_CLASS: Record<PaletteColor, string> = {
  gray: "bg-gray-500",
  red: "bg-red-500",
  orange: "bg-orange-500",
  amber: "bg-amber-500",
  green: "bg-green-500",
  teal: "bg-teal-500",
  blue: "bg-blue-500",
  indigo: "bg-indigo-500",
  purple: "bg-purple-500",
  pink: "bg-pink-500",
};

/** Tinted badge: readable text on a soft background in both themes. */
export const BADGE_CLASS: Record<PaletteColor, string> = {
  gray: "bg-gray-100 text-gray-700 dark:bg-gray-500/20 dark:text-gray-300",
  red: "bg-red-100 text-red-700 dark:bg-red-500/20 dark:text-red-300",
  orange: "bg-orange-100 text-orange-700 dark:bg-orange-500/20 dark:text-orange-300",
  amber: "bg-amber-100 text-amber-800 dark:bg-amber-500/20 dark:text-amber-300",
  green: "bg-green-100 text-green-700 dark:bg-green-500/20 dark:text-green-300",
  teal: "bg-teal-100 text-teal-700 dark:bg-teal-500/20 dark:text-teal-300",
  blue: "bg-blue-100 text-blue-700 dark:bg-blue-500/20 dark:text-blue-300",
  indigo: "bg-indigo-100 text-indigo-700 dark:bg-indigo-500/20 dark:text-indigo-300",
  purple: "bg-purple-100 text-purple-700 dark:bg-purple-500/20 dark:text-purple-300",
  pink: "bg-pink-100 text-pink-700 dark:bg-pink-500/20 dark:text-pink-300",
};

export const colorName = (color: PaletteColor) => color[0]!.toUpperCase() + color.slice(1);
