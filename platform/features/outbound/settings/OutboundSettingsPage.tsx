/** The settings tab of an outbound; the outbound page's header and tabs sit above it. */
export function OutboundSettingsPage({ outboundId }: { outboundId: string }) {
  return <div data-outbound-id={outboundId} />;
}
