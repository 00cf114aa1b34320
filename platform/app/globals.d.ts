/// <reference types="vite/client" />
declare const __TESSARIND_SETTINGS__: Record<string, string | undefined>;
