import { useEffect, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Switch } from "@/components/ui/switch";
import { queries } from "@/app/queries";
import { Input } from "@/components/ui/input";
import { SettingsRow, SettingsSelect } from "@/features/settings/SettingsSection";
import { useWorkspacePreferences } from "@/features/settings/useWorkspacePreferences";
import { CONTACT_LIMIT_DEFAULTS, FREQUENCIES, limitToSave } from "./compliance";

/** The workspace-wide limit, kept in the workspace defaults, which only owners and admins change. */
export function ContactLimitsSection() {
  const { get, set, isLoading, isPending } = useWorkspacePreferences("workspaceDefaults");
  const { data: member } = useQuery(queries.activeMember.get());
  const mayChange = member?.role === "owner" || member?.role === "admin";
  const enabled = get("globalContactLimitEnabled", CONTACT_LIMIT_DEFAULTS.enabled as boolean);
  const stored = get("globalContactLimit", CONTACT_LIMIT_DEFAULTS.limit as number);
  const frequency = get("globalContactLimitFrequency", CONTACT_LIMIT_DEFAULTS.frequency as string);
  const [text, setText] = useState(String(stored));
  useEffect(() => setText(String(stored)), [stored]);
  const controlsDisabled = !mayChange || !enabled || isPending;

  return (
    <section aria-label="Contact limits" className="flex flex-col gap-3">
      <div>
        <h2 className="text-sm font-semibold">Contact limits</h2>
        <p className="text-sm text-muted-foreground">Limit how many times a contact can be messaged.</p>
      </div>
      <div className="divide-y divide-border rounded-lg border border-border bg-panel">
        {isLoading ? (
          <p className="px-4 py-3 text-sm text-muted-foreground">Loading...</p>
        ) : (
          <>
            <SettingsRow
              label="Enable global contact limit"
              description="When enabled, contacts will be skipped if they've been contacted too many times."
              htmlFor="contact-limit-enabled"
            >
              <div className="flex justify-end">
                <Switch
                  id="contact-limit-enabled"
                  checked={enabled}
                  disabled={!mayChange || isPending}
                  onCheckedChange={(checked) => void set({ globalContactLimitEnabled: checked })}
                />
              </div>
            </SettingsRow>
            <SettingsRow
              label="Maximum messages per contact"
              description="Maximum number of messages a contact can receive."
              htmlFor="contact-limit"
            >
              <div className="flex gap-2">
                <Input
                  id="contact-limit"
                  type="number"
                  min={1}
                  max={100}
                  step={1}
                  value={text}
                  disabled={controlsDisabled}
                  onChange={(event) => setText(event.target.value)}
                  onBlur={() => {
                    const value = limitToSave(text, stored);
                    if (value === null) setText(String(stored));
                    else void set({ globalContactLimit: value });
                  }}
                  className="w-24"
                />
                <SettingsSelect
                  id="contact-limit-frequency"
                  value={frequency}
                  options={FREQUENCIES}
                  disabled={controlsDisabled}
                  onChange={(value) => void set({ globalContactLimitFrequency: value })}
                />
              </div>
            </SettingsRow>
          </>
        )}
      </div>
    </section>
  );
}
