import { useEffect, useState } from "react";
import { Checkbox, Popover, Select } from "radix-ui";
import { Check, ChevronDown, Play, Square } from "lucide-react";
import { Input } from "@/components/ui/input";
import { cn } from "@/components/ui/cn";
import { SettingsRow, SettingsSection } from "@/features/settings/SettingsSection";
import { useWorkspacePreferences } from "@/features/settings/useWorkspacePreferences";
import {
  AGENT_DEFAULTS,
  AGENT_LANGUAGES,
  AGENT_TONES,
  ALWAYS_LANGUAGE,
  VOICES,
  agentNameChange,
  languagesLabel,
  toggleLanguage,
  toneByValue,
  voiceById,
} from "./agent-settings";
import { useVoicePreview } from "./voice-preview";

const triggerClass =
  "flex h-9 w-full items-center justify-between gap-2 rounded-md border border-border bg-panel px-3 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring";
const popoverClass = "z-50 rounded-md border border-border bg-panel p-1 text-foreground shadow-lg";

/** The workspace-wide agent settings, kept in the workspace preference defaults. */
export function AgentSettingsSection() {
  const { get, set } = useWorkspacePreferences("workspaceDefaults");
  const languages = get<string[]>("agentLanguages", AGENT_DEFAULTS.agentLanguages);

  return (
    <SettingsSection title="Agent">
      <SettingsRow
        label="Agent name"
        description="The name used when the agent introduces itself to contacts."
        htmlFor="agent-name"
      >
        <AgentNameField
          stored={get("agentName", AGENT_DEFAULTS.agentName)}
          onSave={(agentName) => set({ agentName })}
        />
      </SettingsRow>
      <SettingsRow
        label="Agent voice"
        description="The voice the agent uses when speaking on calls."
        htmlFor="agent-voice"
      >
        <VoicePicker
          value={get("agentVoice", AGENT_DEFAULTS.agentVoice)}
          onChange={(agentVoice) => void set({ agentVoice })}
        />
      </SettingsRow>
      <SettingsRow
        label="Agent tone"
        description="The overall tone the agent uses when communicating."
        htmlFor="agent-tone"
      >
        <TonePicker
          value={get("agentTone", AGENT_DEFAULTS.agentTone)}
          onChange={(agentTone) => void set({ agentTone })}
        />
      </SettingsRow>
      <SettingsRow
        label="Agent languages"
        description="Languages the agent is allowed to respond in. If a contact writes in one of these languages, the agent will reply in that language."
        htmlFor="agent-languages"
      >
        <LanguagesPicker
          value={Array.isArray(languages) ? languages : AGENT_DEFAULTS.agentLanguages}
          onChange={(agentLanguages) => void set({ agentLanguages })}
        />
      </SettingsRow>
    </SettingsSection>
  );
}

function AgentNameField({ stored, onSave }: { stored: string; onSave: (name: string) => Promise<boolean> }) {
  const [value, setValue] = useState(stored);
  useEffect(() => setValue(stored), [stored]);
  return (
    <Input
      id="agent-name"
      value={value}
      placeholder="e.g. Sophie"
      onChange={(event) => setValue(event.target.value)}
      onKeyDown={(event) => {
        if (event.key === "Enter") event.currentTarget.blur();
      }}
      onBlur={async () => {
        const change = agentNameChange(value, stored);
        if (change === null) return setValue(stored);
        setValue(change);
        // A refused name (blank, too long) goes back to the stored one.
        if (!(await onSave(change))) setValue(stored);
      }}
    />
  );
}

function VoicePicker({ value, onChange }: { value: string; onChange: (voiceId: string) => void }) {
  const [open, setOpen] = useState(false);
  // Held here rather than in the menu: a sample chosen from the menu plays on after it closes.
  const preview = useVoicePreview();
  const chosen = voiceById(value);
  return (
    <Popover.Root
      open={open}
      onOpenChange={(next) => {
        // Only the user closes the menu this way (outside click, Escape): the sample stops.
        if (!next) preview.stop();
        setOpen(next);
      }}
    >
      <Popover.Trigger asChild>
        <button id="agent-voice" type="button" className={triggerClass}>
          <span className={cn(!chosen && "text-muted-foreground")}>{chosen ? chosen.name : "Select a voice"}</span>
          <ChevronDown className="size-4 text-muted-foreground" />
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content align="end" sideOffset={4} collisionPadding={8} className={cn(popoverClass, "w-72")}>
          {/* No taller than the room beside the button, so it never runs past the window. */}
          <ul
            aria-label="Voices"
            className="flex max-h-[min(24rem,calc(var(--radix-popover-content-available-height)-0.5rem))] flex-col overflow-y-auto"
          >
            {VOICES.map((voice) => {
              const playing = preview.playing === voice.id;
              const selected = voice.id === value;
              return (
                <li key={voice.id} className="flex items-center gap-1 rounded hover:bg-accent">
                  <button
                    type="button"
                    aria-label={playing ? `Stop ${voice.name} preview` : `Play ${voice.name} preview`}
                    onClick={() => preview.toggle(voice.id)}
                    className="flex size-8 shrink-0 items-center justify-center rounded-full text-muted-foreground hover:text-foreground focus-visible:outline-2 focus-visible:outline-ring"
                  >
                    {playing ? (
                      <Square className="size-3.5 fill-current" />
                    ) : (
                      <Play className="size-3.5 fill-current" />
                    )}
                  </button>
                  <button
                    type="button"
                    aria-pressed={selected}
                    onClick={() => {
                      if (!selected) onChange(voice.id);
                      setOpen(false);
                    }}
                    className="flex min-w-0 flex-1 flex-col items-start px-1 py-1.5 text-left outline-none focus-visible:ring-2 focus-visible:ring-ring"
                  >
                    <span className={cn("text-sm", selected && "font-semibold text-primary")}>{voice.name}</span>
                    <span className="text-xs text-muted-foreground">{voice.description}</span>
                  </button>
                </li>
              );
            })}
          </ul>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

function TonePicker({ value, onChange }: { value: string; onChange: (tone: string) => void }) {
  // An unknown stored tone shows the placeholder, not a blank box.
  const known = toneByValue(value) ? value : "";
  return (
    <Select.Root value={known} onValueChange={onChange}>
      <Select.Trigger id="agent-tone" className={triggerClass}>
        <Select.Value placeholder="Select a tone" />
        <Select.Icon>
          <ChevronDown className="size-4 text-muted-foreground" />
        </Select.Icon>
      </Select.Trigger>
      <Select.Portal>
        <Select.Content position="popper" sideOffset={4} className={cn(popoverClass, "w-72")}>
          <Select.Viewport>
            {AGENT_TONES.map((tone) => (
              <Select.Item
                key={tone.value}
                value={tone.value}
                className="flex cursor-default flex-col items-start rounded px-2 py-1.5 outline-none select-none data-[highlighted]:bg-accent"
              >
                <Select.ItemText>
                  <span className="text-sm">{tone.label}</span>
                </Select.ItemText>
                <span className="text-xs text-muted-foreground">{tone.description}</span>
              </Select.Item>
            ))}
          </Select.Viewport>
        </Select.Content>
      </Select.Portal>
    </Select.Root>
  );
}

function LanguagesPicker({ value, onChange }: { value: string[]; onChange: (languages: string[]) => void }) {
  return (
    <Popover.Root>
      <Popover.Trigger asChild>
        <button id="agent-languages" type="button" className={triggerClass}>
          <span>{languagesLabel(value)}</span>
          <ChevronDown className="size-4 text-muted-foreground" />
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content align="end" sideOffset={4} className={cn(popoverClass, "w-64 p-2")}>
          <div role="group" aria-label="Languages" className="flex max-h-80 flex-col gap-2 overflow-y-auto">
            {AGENT_LANGUAGES.map((language) => {
              const always = language === ALWAYS_LANGUAGE;
              const id = `agent-language-${language.replace(/\W+/g, "-")}`;
              return (
                <div key={language} className="flex items-center gap-2">
                  <Checkbox.Root
                    id={id}
                    checked={always || value.includes(language)}
                    disabled={always}
                    onCheckedChange={(checked) => onChange(toggleLanguage(value, language, checked === true))}
                    className="flex size-4 items-center justify-center rounded border border-border disabled:opacity-60 data-[state=checked]:bg-primary data-[state=checked]:text-primary-foreground"
                  >
                    <Checkbox.Indicator>
                      <Check className="size-3" />
                    </Checkbox.Indicator>
                  </Checkbox.Root>
                  <label htmlFor={id} className="text-sm">
                    {language}
                  </label>
                </div>
              );
            })}
          </div>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
