import { useEffect, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { authClient } from "@/app/auth/auth-client";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { useTheme, type Theme } from "@/app/theme";
import { Input } from "@/components/ui/input";
import { initials } from "@/features/workspace/members";
import { buildLabel } from "./build-info";
import {
  DEFAULT_DATE_FORMAT,
  DEFAULT_HOME_VIEW,
  DEFAULT_LANGUAGE,
  DEFAULT_TIME_FORMAT,
  HOME_VIEWS,
  LANGUAGES,
  THEMES,
} from "./preference-options";
import { FormatRows } from "./FormatRows";
import { SettingsPageHeader, SettingsRow, SettingsSection, SettingsSelect } from "./SettingsSection";
import { useWorkspacePreferences } from "./useWorkspacePreferences";

export function ProfilePage() {
  const { data: session } = useQuery(queries.session.get());
  const { get, set } = useWorkspacePreferences();
  const { theme, setTheme } = useTheme();
  const dateFormat = get("dateFormat", DEFAULT_DATE_FORMAT);
  const timeFormat = get("timeFormat", DEFAULT_TIME_FORMAT);

  return (
    <div className="mx-auto flex max-w-4xl flex-col gap-8 p-6">
      <SettingsPageHeader title="Profile" description="Manage your personal profile and preferences.">
        <ProfilePicture name={session?.user.name} email={session?.user.email} image={session?.user.image} />
      </SettingsPageHeader>

      <SettingsSection title="Profile">
        <SettingsRow label="Name" description="Your display name." htmlFor="profile-name">
          <ProfileName name={session?.user.name ?? ""} />
        </SettingsRow>
        <SettingsRow label="Email" description="Your email address. Contact support to change." htmlFor="profile-email">
          <Input id="profile-email" value={session?.user.email ?? ""} readOnly disabled />
        </SettingsRow>
      </SettingsSection>

      <SettingsSection title="Preferences">
        <SettingsRow
          label="Default home view"
          description="Select which view to display when launching Tessarind."
          htmlFor="profile-home-view"
        >
          <SettingsSelect
            id="profile-home-view"
            value={get("homeView", DEFAULT_HOME_VIEW)}
            options={HOME_VIEWS}
            onChange={(homeView) => void set({ homeView })}
          />
        </SettingsRow>
        <SettingsRow
          label="Interface theme"
          description="Select or customize your interface color scheme."
          htmlFor="profile-theme"
        >
          <SettingsSelect
            id="profile-theme"
            value={theme}
            options={THEMES}
            onChange={(value) => setTheme(value as Theme)}
          />
        </SettingsRow>
        <SettingsRow
          label="Language"
          description="Choose your preferred language for the interface."
          htmlFor="profile-language"
        >
          <SettingsSelect
            id="profile-language"
            value={get("language", DEFAULT_LANGUAGE)}
            options={LANGUAGES}
            onChange={(language) => void set({ language })}
          />
        </SettingsRow>
      </SettingsSection>

      <SettingsSection title="Regional & formatting">
        <FormatRows
          idPrefix="profile"
          dateDescription="Override the workspace default date format."
          timeDescription="Override the workspace default time format."
          dateFormat={dateFormat}
          timeFormat={timeFormat}
          onChange={(changes) => void set(changes)}
        />
      </SettingsSection>

      <p className="text-xs text-muted-foreground">{buildLabel()}</p>
    </div>
  );
}

function ProfilePicture(props: { name?: string; email?: string; image?: string | null }) {
  if (props.image) {
    return <img src={props.image} alt="Profile picture" className="size-12 rounded-full object-cover" />;
  }
  return (
    <span
      role="img"
      aria-label="Profile picture"
      className="flex size-12 items-center justify-center rounded-full bg-primary text-base font-semibold text-primary-foreground"
    >
      {initials(props.name, props.email)}
    </span>
  );
}

function ProfileName({ name }: { name: string }) {
  const queryClient = useQueryClient();
  const [value, setValue] = useState(name);
  useEffect(() => setValue(name), [name]);

  const save = async () => {
    const trimmed = value.trim();
    // A blank name would leave the user without a label anywhere; keep the old one.
    if (!trimmed || trimmed === name) return setValue(name);
    const { error } = await authClient.updateUser({ name: trimmed });
    if (error) {
      toast.error(error.message || "Failed to update profile.");
      return setValue(name);
    }
    await queryClient.invalidateQueries({ queryKey: queryKeys.session });
    toast.success("Profile updated.");
  };

  return (
    <Input
      id="profile-name"
      value={value}
      onChange={(event) => setValue(event.target.value)}
      onBlur={save}
      onKeyDown={(event) => {
        if (event.key === "Enter") event.currentTarget.blur();
      }}
    />
  );
}
