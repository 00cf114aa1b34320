import { SettingsPageHeader } from "@/features/settings/SettingsSection";
import { BlockListSection } from "./BlockListSection";
import { ContactLimitsSection } from "./ContactLimitsSection";

export function CompliancePage() {
  return (
    <div className="mx-auto flex max-w-4xl flex-col gap-8 p-6">
      <SettingsPageHeader
        title="Compliance"
        description="Manage global contact limits and blocked contacts to control messaging compliance."
      />
      <ContactLimitsSection />
      <BlockListSection />
    </div>
  );
}
