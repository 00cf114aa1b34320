import { SettingsPageHeader } from "@/features/settings/SettingsSection";
import { EmailDomainsSection } from "./EmailDomainsSection";
import { PhoneNumbersSection } from "./PhoneNumbersSection";

export function ChannelsPage() {
  return (
    <div className="mx-auto flex max-w-4xl flex-col gap-8 p-6">
      <SettingsPageHeader
        title="Channels"
        description="Configure phone numbers and email domains for your workspace."
      />
      <PhoneNumbersSection />
      <EmailDomainsSection />
    </div>
  );
}
