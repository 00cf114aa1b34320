import { QueryClient } from "@tanstack/react-query";

export function createQueryClient() {
  return new QueryClient({
    defaultOptions: {
      queries: { staleTime: 60_000, gcTime: 600_000, retry: 1 },
      mutations: { retry: false },
    },
  });
}

export const queryClient = createQueryClient();
