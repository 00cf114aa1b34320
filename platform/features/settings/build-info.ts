declare const __TESSARIND_BUILD__: { version?: string; commit?: string } | undefined;

/** "0.0.44 (9669803)": the version and the first seven characters of the build's commit. */
export function buildLabel(): string {
  const build = typeof __TESSARIND_BUILD__ === "undefined" ? undefined : __TESSARIND_BUILD__;
  const version = build?.version ?? "0.0.0";
  const commit = build?.commit?.slice(0, 7);
  return commit ? `${version} (${commit})` : version;
}
