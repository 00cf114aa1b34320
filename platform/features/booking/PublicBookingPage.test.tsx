import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { PublicBookingPage } from "./PublicBookingPage";

const API = "http://127.0.0.1:4100";
const URL_ = `${API}/public/booking/demo/bike-fitting`;
const server = setupServer();

beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
// Monday 2 March 2026, 08:00 in Toronto; the visitor is in London (five hours ahead).
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(Date.UTC(2026, 2, 2, 13, 0)));
  const resolved = Intl.DateTimeFormat.prototype.resolvedOptions;
  vi.spyOn(Intl.DateTimeFormat.prototype, "resolvedOptions").mockImplementation(function (this: Intl.DateTimeFormat) {
    return { ...resolved.call(this), timeZone: "Europe/London" };
  });
});
afterEach(() => {
  cleanup();
  server.resetHandlers();
  vi.useRealTimers();
  vi.restoreAllMocks();
});
afterAll(() => server.close());

const offer = (busy: unknown[] = []) => ({
  now: "2026-03-02T13:00:00.000Z",
  workspace: { name: "Demo Workspace", timeZone: "America/Toronto" },
  type: {
    title: "Bike fitting",
    description: "We set up your bike.",
    duration: 30,
    slotInterval: null,
    bufferBefore: 0,
    bufferAfter: 0,
    minimumNotice: 60,
    maxAdvanceDays: 30,
  },
  questions: [
    {
      identifier: "model",
      label: "Bike model",
      inputType: "text",
      required: true,
      placeholder: null,
      configJson: null,
    },
  ],
  availabilityRules: [{ days: [2], startTime: "09:00", endTime: "10:00" }],
  exceptions: [],
  advisors: [{ busy }],
});

function renderPage() {
  render(
    <QueryClientProvider client={createQueryClient()}>
      <PublicBookingPage workspaceSlug="demo" typeSlug="bike-fitting" />
    </QueryClientProvider>,
  );
}

async function pickFirstTimeAndFill(user: ReturnType<typeof userEvent.setup>) {
  // The first bookable date is chosen; 09:00 in Toronto reads 2:00 PM in London.
  expect(await screen.findByRole("heading", { name: "Tuesday, March 3, 2026" })).toBeInTheDocument();
  const times = within(screen.getByRole("list", { name: "Available times" }));
  expect(times.getAllByRole("button").map((b) => b.textContent)).toEqual(["2:00 PM", "2:30 PM"]);
  expect(screen.getByRole("button", { name: "Time zone" })).toHaveTextContent(/London/);
  await user.click(times.getByRole("button", { name: "2:30 PM" }));
  await user.type(screen.getByLabelText("First name *"), "Ada");
  await user.type(screen.getByLabelText("Last name *"), "Byron");
  await user.type(screen.getByLabelText("Email *"), "ada@example.com");
  await user.type(screen.getByLabelText("Bike model *"), "Trek");
}

describe("public booking page", () => {
  it("books the chosen time with the visitor's details and answers, and confirms it in the visitor's zone", async () => {
    const user = userEvent.setup();
    const posted: unknown[] = [];
    server.use(
      http.get(URL_, () => HttpResponse.json(offer())),
      http.post(URL_, async ({ request }) => {
        posted.push(await request.json());
        return HttpResponse.json({
          appointment: { id: "appt_1", startTime: "2026-03-03T14:30:00.000Z", endTime: "2026-03-03T15:00:00.000Z" },
          title: "Bike fitting",
        });
      }),
    );
    renderPage();
    expect(await screen.findByRole("heading", { name: "Bike fitting" })).toBeInTheDocument();
    expect(screen.getByText("30 min")).toBeInTheDocument();

    await pickFirstTimeAndFill(user);
    // Nothing leaves while a required field is wrong.
    await user.clear(screen.getByLabelText("Email *"));
    await user.type(screen.getByLabelText("Email *"), "ada@");
    await user.click(screen.getByRole("button", { name: "Book" }));
    expect(screen.getByLabelText("Email *")).toHaveAccessibleDescription("Enter a valid email address.");
    expect(posted).toEqual([]);

    await user.type(screen.getByLabelText("Email *"), "example.com");
    await user.click(screen.getByRole("button", { name: "Book" }));
    expect(await screen.findByRole("heading", { name: "This meeting is scheduled" })).toBeInTheDocument();
    expect(posted).toEqual([
      {
        startTime: "2026-03-03T14:30:00.000Z",
        timeZone: "Europe/London",
        firstName: "Ada",
        lastName: "Byron",
        email: "ada@example.com",
        answers: { model: "Trek" },
      },
    ]);
    const status = screen.getByRole("status");
    expect(status).toHaveTextContent("Tuesday, March 3, 2026");
    expect(status).toHaveTextContent("2:30 PM - 3:00 PM (Greenwich Mean Time)");
    expect(status).toHaveTextContent("Bike modelTrek");
  });

  it("says a time taken meanwhile is gone, offers the times left and keeps what was typed", async () => {
    const user = userEvent.setup();
    let reads = 0;
    server.use(
      http.get(URL_, () => {
        reads++;
        // Once booked by someone else, 09:30 Toronto is busy for the only advisor.
        return HttpResponse.json(
          offer(reads > 1 ? [{ start: "2026-03-03T14:30:00.000Z", end: "2026-03-03T15:00:00.000Z" }] : []),
        );
      }),
      http.post(URL_, () =>
        HttpResponse.json(
          { message: "This time is no longer available. Please choose another time." },
          { status: 409 },
        ),
      ),
    );
    renderPage();
    await pickFirstTimeAndFill(user);
    await user.click(screen.getByRole("button", { name: "Book" }));

    const notice = await screen.findByRole("alert");
    expect(notice).toHaveTextContent("This time is no longer available. Please choose another time.");
    expect(notice).toHaveFocus();
    await waitFor(() =>
      expect(
        within(screen.getByRole("list", { name: "Available times" }))
          .getAllByRole("button")
          .map((b) => b.textContent),
      ).toEqual(["2:00 PM"]),
    );
    await user.click(screen.getByRole("button", { name: "2:00 PM" }));
    expect(screen.getByLabelText("First name *")).toHaveValue("Ada");
    expect(screen.getByLabelText("Bike model *")).toHaveValue("Trek");
  });

  it("shows the service's refusal on the form when bookings are rate-limited", async () => {
    const user = userEvent.setup();
    server.use(
      http.get(URL_, () => HttpResponse.json(offer())),
      http.post(URL_, () => HttpResponse.json({ message: "Too many bookings. Try again later." }, { status: 429 })),
    );
    renderPage();
    await pickFirstTimeAndFill(user);
    await user.click(screen.getByRole("button", { name: "Book" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Too many bookings. Try again later.");
    expect(screen.getByRole("button", { name: "Book" })).toBeEnabled();
  });

  it("says so when the link names no bookable type", async () => {
    server.use(http.get(URL_, () => HttpResponse.json({ message: "Not found" }, { status: 404 })));
    renderPage();
    expect(await screen.findByRole("heading", { name: "Booking page not found" })).toBeInTheDocument();
  });
});
