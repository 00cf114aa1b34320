import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { QueryClientProvider } from "@tanstack/react-query";
import { RouterProvider } from "@tanstack/react-router";
import { Toaster } from "sonner";
import "./styles.css";
// Settings are validated on import; an invalid build stops here and nothing renders.
import { env } from "./env";
import { prewarmStore, sessionLikely } from "@/db/boot";
import { isPublicPath } from "@/features/booking/public-path";
import { authClient } from "./auth/auth-client";
import { queryClient } from "./query-client";
import { createAppRouter } from "./router";
import { startPagePerformanceLog } from "./telemetry";
import { ThemeProvider, useTheme } from "./theme";

// The store's engine takes seconds to fetch and compile: start it before anything renders.
// A public page (a booking link) never opens the store, even in a browser that signed in.
if (env.PUBLIC_ENABLE_SYNC && sessionLikely() && !isPublicPath(location.pathname)) prewarmStore();

const router = createAppRouter({ queryClient, authClient });
startPagePerformanceLog();

function ThemedToaster() {
  const { theme } = useTheme();
  return <Toaster position="top-right" theme={theme} richColors closeButton />;
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <QueryClientProvider client={queryClient}>
      <ThemeProvider>
        <RouterProvider router={router} />
        <ThemedToaster />
      </ThemeProvider>
    </QueryClientProvider>
  </StrictMode>,
);
