import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import {
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
  RouterProvider,
} from "@tanstack/react-router";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

const toasts: string[] = [];
vi.mock("sonner", () => ({
  toast: { error: (m: string) => toasts.push(m), success: (m: string) => toasts.push(m) },
}));
const { SignInScreen } = await import("./SignInScreen");

const AUTH = "http://127.0.0.1:4100/auth";
const server = setupServer();
const replace = vi.fn();

beforeAll(() => {
  server.listen({ onUnhandledRequest: "error" });
  Object.defineProperty(window, "location", { value: { ...window.location, replace }, writable: true });
});
beforeEach(() => {
  toasts.length = 0;
  replace.mockReset();
});
afterEach(() => {
  cleanup();
  server.resetHandlers();
});
afterAll(() => server.close());

function renderAt(path: string) {
  const root = createRootRoute();
  const signIn = createRoute({ getParentRoute: () => root, path: "signin", component: SignInScreen });
  const signUp = createRoute({ getParentRoute: () => root, path: "signup", component: () => null });
  const router = createRouter({
    routeTree: root.addChildren([signIn, signUp]),
    history: createMemoryHistory({ initialEntries: [path] }),
  });
  render(<RouterProvider router={router} />);
}

async function reachCodeScreen(email = "demo@example.com") {
  await userEvent.type(await screen.findByLabelText("Email"), email);
  await userEvent.click(screen.getByRole("button", { name: "Continue" }));
  await screen.findByText("Check your email");
}

describe("sign-in screen", () => {
  it("a rate-limited code request shows the rate-limit toast and the failure toast, and stays on the address", async () => {
    server.use(
      http.post(`${AUTH}/email-otp/send-verification-otp`, () =>
        HttpResponse.json({ message: "Too many codes requested." }, { status: 429 }),
      ),
    );
    renderAt("/signin");
    await userEvent.type(await screen.findByLabelText("Email"), "demo@example.com");
    await userEvent.click(screen.getByRole("button", { name: "Continue" }));
    await vi.waitFor(() => expect(toasts).toHaveLength(2));
    expect(toasts[0]).toMatch(/^Too many codes requested\. Contact .+ if you need any help\.$/);
    expect(toasts[1]).toMatch(
      /^Failed to send verification code, please try again\. Contact .+ if you need any help\.$/,
    );
    expect(screen.getByText("Welcome back")).toBeTruthy();
  });

  it("a wrong code keeps the user on the code screen with the message", async () => {
    server.use(
      http.post(`${AUTH}/email-otp/send-verification-otp`, () => HttpResponse.json({ success: true })),
      http.post(`${AUTH}/sign-in/email-otp`, () => HttpResponse.json({ message: "Invalid code" }, { status: 400 })),
    );
    renderAt("/signin");
    await reachCodeScreen();
    await userEvent.type(screen.getByLabelText("Verification code"), "000000");
    await vi.waitFor(() => expect(toasts).toEqual(["Please check that you entered the correct code."]));
    expect(screen.getByText("Check your email")).toBeTruthy();
    expect(replace).not.toHaveBeenCalled();
  });

  it.each([
    ["/signin?redirect=%2Fcontacts%3Fpage%3D2", "/contacts?page=2"],
    ["/signin", "/"],
    ["/signin?redirect=https%3A%2F%2Fphish.example%2F", "/"],
  ])("after a good code at %s the page is replaced with %s", async (path, target) => {
    let sent: unknown;
    server.use(
      http.post(`${AUTH}/email-otp/send-verification-otp`, () => HttpResponse.json({ success: true })),
      http.post(`${AUTH}/sign-in/email-otp`, async ({ request }) => {
        sent = await request.json();
        return HttpResponse.json({ token: "t" });
      }),
    );
    renderAt(path);
    await reachCodeScreen("Demo@Example.com ");
    await userEvent.type(screen.getByLabelText("Verification code"), "ab12CD");
    await vi.waitFor(() => expect(replace).toHaveBeenCalledWith(target));
    expect(sent).toEqual({ email: "Demo@Example.com", otp: "ab12CD" });
  });

  it("resend confirms with the address; back returns to an empty address form", async () => {
    server.use(http.post(`${AUTH}/email-otp/send-verification-otp`, () => HttpResponse.json({ success: true })));
    renderAt("/signin");
    await reachCodeScreen();
    await userEvent.click(screen.getByRole("button", { name: "Resend" }));
    await vi.waitFor(() =>
      expect(toasts).toEqual(["Verification code has been sent to your email address: demo@example.com."]),
    );
    await userEvent.click(screen.getByRole("button", { name: "Back to sign in" }));
    expect((screen.getByLabelText("Email") as HTMLInputElement).value).toBe("");
  });
});
