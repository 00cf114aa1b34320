export const STAGE_KEY_MESSAGES = {
  empty: "Could not generate a key from this name.",
  taken: "A stage with this key already exists. Try a different name.",
} as const;

/**
 * The machine name a new stage is stored under: the name trimmed and lower-cased, every run of
 * other characters than a-z and 0-9 made one "_", and one "_" taken off each end. A leading
 * digit stays: keys are matched as text, never used as identifiers.
 */
export function stageKeyOf(name: string): string {
  let key = name
    .trim()
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "_");
  if (key.startsWith("_")) key = key.slice(1);
  if (key.endsWith("_")) key = key.slice(0, -1);
  return key;
}

/**
 * The key for a new stage in a pipeline, or why there is none. Archived stages keep their key,
 * so a name that would reuse one is refused as well.
 */
export function newStageKey(
  name: string,
  stagesOfPipeline: readonly { key: string }[],
): { key: string; error?: undefined } | { key?: undefined; error: string } {
  const key = stageKeyOf(name);
  if (!key) return { error: STAGE_KEY_MESSAGES.empty };
  if (stagesOfPipeline.some((stage) => stage.key === key)) return { error: STAGE_KEY_MESSAGES.taken };
  return { key };
}
