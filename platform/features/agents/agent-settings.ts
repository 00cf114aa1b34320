// What an agent may be told: its jobs, the workspace-wide voice, tone and
// languages, and the rules by which the screens change them.
import catalogue from "./voice-catalogue.json";

export type Voice = { id: string; name: string; description: string };

/** Ten voices, each with a recorded sample at /audio/voices/<id>.mp3. */
export const VOICES: readonly Voice[] = catalogue;

export const voiceSampleUrl = (id: string) => `/audio/voices/${id}.mp3`;

export type AgentJob = "searchContext" | "handoff" | "booking";

export const AGENT_JOBS: readonly { value: AgentJob; label: string; description: string }[] = [
  {
    value: "searchContext",
    label: "Search knowledge base",
    description: "Allow the agent to search your knowledge base to answer questions",
  },
  {
    value: "handoff",
    label: "Hand off to human",
    description: "Transfer the conversation to a human team member when needed",
  },
  { value: "booking", label: "Book appointments", description: "Schedule appointments with interested contacts" },
];

/** The jobs each settings page offers. */
export const INBOX_JOBS: readonly AgentJob[] = ["searchContext", "handoff", "booking"];
export const OUTBOUND_JOBS: readonly AgentJob[] = ["searchContext", "booking"];

export const AGENT_TONES = [
  { value: "friendly", label: "Friendly", description: "Warm and approachable, like talking to a helpful friend" },
  { value: "professional", label: "Professional", description: "Polished and business-appropriate" },
  { value: "casual", label: "Casual", description: "Laid-back and easygoing" },
  { value: "direct", label: "Direct", description: "Clear and to-the-point, no fluff" },
  { value: "empathetic", label: "Empathetic", description: "Supportive and understanding" },
] as const;

export const AGENT_LANGUAGES = [
  "English",
  "French",
  "Spanish",
  "Portuguese",
  "German",
  "Italian",
  "Dutch",
  "Chinese (Mandarin)",
  "Japanese",
  "Korean",
  "Arabic",
  "Hindi",
] as const;

export const ALWAYS_LANGUAGE = "English";

export const AGENT_DEFAULTS = {
  agentName: "Luna",
  agentVoice: "marin",
  agentTone: "friendly",
  agentLanguages: [ALWAYS_LANGUAGE] as string[],
};

/** A list with one entry appended or removed; used for jobs, appointment types and languages. */
export function toggleEntry<T>(list: readonly T[], entry: T, on: boolean): T[] {
  if (!on) return list.filter((item) => item !== entry);
  return list.includes(entry) ? [...list] : [...list, entry];
}

/** The languages after one is ticked or unticked; English can never go, and comes first when put back. */
export function toggleLanguage(languages: readonly string[], language: string, on: boolean): string[] {
  if (language === ALWAYS_LANGUAGE && !on) return withEnglish(languages);
  return withEnglish(toggleEntry(languages, language, on));
}

function withEnglish(languages: readonly string[]): string[] {
  return languages.includes(ALWAYS_LANGUAGE) ? [...languages] : [ALWAYS_LANGUAGE, ...languages];
}

/** The languages button: the first language, and how many others. */
export function languagesLabel(languages: readonly string[]): string {
  if (languages.length === 0) return ALWAYS_LANGUAGE;
  if (languages.length === 1) return languages[0];
  return `${languages[0]} + ${languages.length - 1} more`;
}

export const voiceById = (id: string) => VOICES.find((voice) => voice.id === id);
export const toneByValue = (value: string) => AGENT_TONES.find((tone) => tone.value === value);

/** The agent name to save when the field is left, or null when nothing changed. */
export function agentNameChange(typed: string, stored: string): string | null {
  const trimmed = typed.trim();
  return trimmed === stored ? null : trimmed;
}

/** Agent instructions as the service keeps them: trimmed, and null when blank. */
export function agentPromptValue(text: string | null | undefined): string | null {
  const trimmed = (text ?? "").trim();
  return trimmed === "" ? null : trimmed;
}
