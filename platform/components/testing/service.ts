// For component tests: a stand-in for the service, answering only what a test's handlers answer.
import { cleanup } from "@testing-library/react";
import { setupServer } from "msw/node";
import { afterAll, afterEach, beforeAll } from "vitest";
import { preparePopups } from "@/components/ui/select-testing";

export const API = "http://127.0.0.1:4100";

/**
 * One stand-in for the test file: a request no handler answers fails the test, and after each test the screen is
 * unmounted, the handlers go back to none and then `afterEach` runs. `popups` readies jsdom for the popup
 * primitives.
 */
export function serviceStandIn(options: { popups?: boolean; afterEach?: () => void } = {}) {
  const server = setupServer();
  beforeAll(() => {
    if (options.popups) preparePopups();
    server.listen({ onUnhandledRequest: "error" });
  });
  afterEach(() => {
    cleanup();
    server.resetHandlers();
    options.afterEach?.();
  });
  afterAll(() => server.close());
  return server;
}
