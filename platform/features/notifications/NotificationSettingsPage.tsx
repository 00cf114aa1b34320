import { Switch } from "@/components/ui/switch";
import { SettingsPageHeader, SettingsSection } from "@/features/settings/SettingsSection";
import { useWorkspacePreferences } from "@/features/settings/useWorkspacePreferences";
import { NOTIFICATION_KINDS } from "./notifications";

function Toggle(props: { label: string; checked: boolean; disabled: boolean; onChange: (on: boolean) => void }) {
  return (
    <Switch
      aria-label={props.label}
      checked={props.checked}
      disabled={props.disabled}
      onCheckedChange={props.onChange}
    />
  );
}

const Placeholder = () => <div className="m-4 h-5 animate-pulse rounded bg-muted" />;

/** Which notifications reach the user in the app and by e-mail; master switches keep the per-kind values. */
export function NotificationSettingsPage() {
  const { get, set, isLoading, isPending } = useWorkspacePreferences();
  const on = (key: string) => get<unknown>(key, true) !== false;
  const save = (key: string) => (value: boolean) => void set({ [key]: value });
  const inApp = on("inAppNotifications");
  const email = on("emailNotifications");
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-8 p-6">
      <SettingsPageHeader
        title="Notifications"
        description="Choose your preferred notification settings for in-app and email."
      />
      <SettingsSection title="Notification Channels">
        <p className="px-4 pt-3 text-sm text-muted-foreground">
          Configure how you receive notifications from Tessarind.
        </p>
        {isLoading ? (
          <>
            <Placeholder />
            <Placeholder />
          </>
        ) : (
          [
            ["inAppNotifications", "In-app notifications", "Show notifications in the app when events occur"],
            ["emailNotifications", "Email notifications", "Receive email notifications for important updates"],
          ].map(([key, title, description]) => (
            <div key={key} className="flex items-center justify-between gap-4 px-4 py-3">
              <div>
                <p className="text-sm font-medium">{title}</p>
                <p className="text-sm text-muted-foreground">{description}</p>
              </div>
              <Toggle label={title} checked={on(key)} disabled={isPending} onChange={save(key)} />
            </div>
          ))
        )}
      </SettingsSection>
      <SettingsSection title="Notification Types">
        <div className="flex justify-end gap-6 px-4 pt-3 text-xs font-medium text-muted-foreground">
          <span className="w-9 text-center">In-App</span>
          <span className="w-9 text-center">Email</span>
        </div>
        {isLoading ? (
          <>
            <Placeholder />
            <Placeholder />
            <Placeholder />
          </>
        ) : (
          NOTIFICATION_KINDS.map((kind) => (
            <div key={kind.inAppKey} className="flex items-center justify-between gap-4 px-4 py-3">
              <div>
                <p className="text-sm font-medium">{kind.title}</p>
                <p className="text-sm text-muted-foreground">{kind.description}</p>
              </div>
              <div className="flex gap-6">
                <Toggle
                  label={`${kind.title} in-app`}
                  checked={on(kind.inAppKey)}
                  disabled={isPending || !inApp}
                  onChange={save(kind.inAppKey)}
                />
                <Toggle
                  label={`${kind.title} email`}
                  checked={on(kind.emailKey)}
                  disabled={isPending || !email}
                  onChange={save(kind.emailKey)}
                />
              </div>
            </div>
          ))
        )}
      </SettingsSection>
    </div>
  );
}
