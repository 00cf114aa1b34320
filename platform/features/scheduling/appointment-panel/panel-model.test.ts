import { describe, expect, it } from "vitest";
import type { Question } from "@/features/scheduling/editor-model";
import {
  conflictsOf,
  endTimeOptions,
  fillFromContact,
  formOfAppointment,
  hasUnsavedChanges,
  missingAnswers,
  newForm,
  normalizeAnswer,
  nowSpan,
  saveBody,
  saveProblem,
  spanTimes,
  startTimeOptions,
  withEndDate,
  withEndTime,
  withStartDate,
  withStartTime,
  type Appointment,
  type PanelForm,
} from "./panel-model";

const zone = "America/Toronto";

const form = (over: Partial<PanelForm> = {}): PanelForm => ({
  title: "Fitting",
  appointmentTypeId: "apt_1",
  startDate: "2026-03-10",
  endDate: "2026-03-10",
  startTime: "09:00",
  endTime: "10:00",
  allDay: false,
  contactId: null,
  advisorIds: [],
  location: "",
  description: "",
  status: "confirmed",
  questionAnswers: {},
  ...over,
});

const question = (over: Partial<Question>): Question => ({
  enabled: true,
  facetDefinitionId: null,
  identifier: "q",
  inputType: "text",
  label: "Question",
  options: [],
  placeholder: null,
  required: false,
  ...over,
});

describe("time options", () => {
  it("offers every quarter hour as a start, on the 12-hour clock", () => {
    const options = startTimeOptions();
    expect(options).toHaveLength(96);
    expect(options.slice(0, 2).map((o) => o.label)).toEqual(["12:00 AM", "12:15 AM"]);
    expect(options.at(-1)).toEqual({ value: "23:45", label: "11:45 PM" });
    expect(options.map((o) => o.value)).not.toContain("23:59");
  });

  it.each([
    { startTime: "09:00", first: { value: "09:15", label: "9:15 AM", length: "15min" }, count: 60 },
    { startTime: "23:30", first: { value: "23:45", label: "11:45 PM", length: "15min" }, count: 2 },
    { startTime: "23:45", first: { value: "23:59", label: "11:59 PM", length: "14min" }, count: 1 },
  ])("on the start's day the end follows $startTime, with lengths", ({ startTime, first, count }) => {
    const options = endTimeOptions({ startDate: "2026-03-10", endDate: "2026-03-10", startTime });
    expect(options[0]).toEqual(first);
    expect(options).toHaveLength(count);
    expect(options.at(-1)?.value).toBe("23:59");
  });

  it("labels lengths in hours and minutes", () => {
    const options = endTimeOptions({ startDate: "2026-03-10", endDate: "2026-03-10", startTime: "09:00" });
    const length = (value: string) => options.find((o) => o.value === value)?.length;
    expect([length("10:00"), length("10:30"), length("11:45")]).toEqual(["1hr", "1hr 30min", "2hr 45min"]);
  });

  it("offers every end time, 23:59 included, when the end is on a later day", () => {
    const options = endTimeOptions({ startDate: "2026-03-10", endDate: "2026-03-11", startTime: "15:00" });
    expect(options).toHaveLength(97);
    expect(options[0]).toEqual({ value: "00:00", label: "12:00 AM" });
  });

  it("keeps a loaded time off the quarter hours in the list", () => {
    expect(startTimeOptions("09:10").map((o) => o.value)).toContain("09:10");
  });
});

describe("moving the start", () => {
  it.each([
    { name: "before the end leaves the end", start: "09:30", end: "10:00" },
    { name: "onto the end pushes it an hour on", start: "10:00", end: "11:00" },
    { name: "past the end pushes it an hour on", start: "14:15", end: "15:15" },
    { name: "at 23:00 ends at 23:59", start: "23:00", end: "23:59" },
    { name: "at 23:45 ends at 23:59", start: "23:45", end: "23:59" },
  ])("a start moved $name", ({ start, end }) => {
    expect(withStartTime(form(), start).endTime).toBe(end);
  });

  it("leaves the end where it is when the end is on a later day", () => {
    const next = withStartTime(form({ endDate: "2026-03-11", endTime: "08:00" }), "22:00");
    expect([next.endDate, next.endTime]).toEqual(["2026-03-11", "08:00"]);
  });

  it("takes the end date along when the start date passes it, keeping the end after the start", () => {
    const next = withStartDate(form({ startTime: "14:00", endTime: "15:00" }), "2026-03-12");
    expect(next).toMatchObject({ startDate: "2026-03-12", endDate: "2026-03-12", endTime: "15:00" });
    const late = withStartDate(form({ startTime: "14:00", endDate: "2026-03-11", endTime: "09:00" }), "2026-03-11");
    expect(late).toMatchObject({ endDate: "2026-03-11", endTime: "15:00" });
  });

  it("refuses an end date before the start and an end time not after the start on its day", () => {
    expect(withEndDate(form(), "2026-03-09")).toEqual(form());
    expect(withEndTime(form(), "08:45")).toEqual(form());
    expect(withEndTime(form(), "09:00")).toEqual(form());
    expect(withEndTime(form({ endDate: "2026-03-11" }), "08:45").endTime).toBe("08:45");
  });
});

describe("end after start", () => {
  it("refuses a range whose end is not after its start", () => {
    const problem = saveProblem(form({ endTime: "09:00" }), [], zone);
    expect(problem).toBe("Invalid appointment time range.");
    expect(saveProblem(form(), [], zone)).toBeNull();
  });

  it("sends an all-day range from 00:00:00 of the first day to 23:59:59 of the last, in the workspace zone", () => {
    const span = { start: "2026-03-10T04:00:00.000Z", end: "2026-03-12T04:00:00.000Z", allDay: true };
    const f = newForm(span, { timeZone: zone, location: "", appointmentTypeId: "apt_1" });
    expect(f).toMatchObject({ startDate: "2026-03-10", endDate: "2026-03-11", allDay: true });
    const body = saveBody({ ...f, title: "Offsite" }, [], zone);
    expect(body.startTime).toBe("2026-03-10T04:00:00.000Z");
    expect(body.endTime).toBe("2026-03-12T03:59:59.000Z");
  });
});

describe("defaults", () => {
  it.each([
    {
      name: "a time-grid selection",
      start: "2026-03-10T13:15:00Z",
      end: "2026-03-10T14:45:00Z",
      want: ["2026-03-10", "09:15", "2026-03-10", "10:45"],
    },
    {
      name: "a selection ending at midnight",
      start: "2026-03-10T23:00:00-04:00",
      end: "2026-03-11T00:00:00-04:00",
      want: ["2026-03-10", "23:00", "2026-03-10", "23:59"],
    },
    {
      name: "a selection across days",
      start: "2026-03-10T22:00:00-04:00",
      end: "2026-03-11T02:00:00-04:00",
      want: ["2026-03-10", "22:00", "2026-03-11", "02:00"],
    },
  ])("$name gives its days and wall times in the workspace zone", ({ start, end, want }) => {
    const t = spanTimes({ start, end }, zone);
    expect([t.startDate, t.startTime, t.endDate, t.endTime]).toEqual(want);
  });

  it.each([
    { now: "2026-03-10T13:14:00Z", start: "2026-03-10T13:00:00.000Z" },
    { now: "2026-03-10T13:16:00Z", start: "2026-03-10T13:30:00.000Z" },
    { now: "2026-03-11T03:50:00Z", start: "2026-03-11T04:00:00.000Z" },
  ])("now ($now) rounds to the nearest half hour for an hour", ({ now, start }) => {
    const span = nowSpan(Date.parse(now), zone);
    expect(new Date(span.start).toISOString()).toBe(start);
    expect(Number(span.end) - Number(span.start)).toBe(3_600_000);
  });

  it("reads an existing appointment's first contact and its distinct organizers", () => {
    const f = formOfAppointment(stored, { timeZone: zone, location: "Main office" });
    expect(f).toMatchObject({
      contactId: "c_1",
      advisorIds: ["wu_1", "wu_2"],
      startTime: "09:00",
      endTime: "10:00",
      location: "Main office",
      questionAnswers: { model: "Roadster" },
    });
  });
});

const stored: Appointment = {
  id: "ap_1",
  title: "Fitting",
  startTime: "2026-03-10T13:00:00Z",
  endTime: "2026-03-10T14:00:00Z",
  location: null,
  appointmentTypeId: "apt_1",
  metadata: { answers: { model: "Roadster" }, source: "booking_page", bookingToken: "tok" },
  participants: [
    { id: "p1", role: "attendee", contactId: "c_1", responseStatus: "accepted", contactName: "Ada" },
    { id: "p2", role: "organizer", workspaceUserId: "wu_1", responseStatus: "accepted" },
    { id: "p3", role: "organizer", workspaceUserId: "wu_2" },
    { id: "p4", role: "organizer", workspaceUserId: "wu_1" },
    { id: "p5", role: "attendee", contactId: "c_2", responseStatus: "declined" },
    { id: "p6", role: "attendee", name: "Guest", email: "guest@example.com", responseStatus: "tentative" },
    { id: "p7", role: "attendee", workspaceUserId: "wu_3" },
  ],
};

describe("saving an existing appointment", () => {
  const loaded = formOfAppointment(stored, { timeZone: zone, location: "" });

  it("sends the panel's contact and advisors only, so the service keeps the other participants", () => {
    const body = saveBody({ ...loaded, advisorIds: ["wu_1", "wu_3"] }, [], zone, stored);
    expect(body.participants).toEqual([
      { role: "attendee", contactId: "c_1" },
      { role: "organizer", workspaceUserId: "wu_1" },
      { role: "organizer", workspaceUserId: "wu_3" },
    ]);
    expect(saveBody({ ...loaded, contactId: null, advisorIds: [] }, [], zone, stored).participants).toEqual([]);
  });

  it("sends metadata's other keys with the answers of the shown questions", () => {
    const questions = [question({ identifier: "size", inputType: "number" })];
    const body = saveBody({ ...loaded, questionAnswers: { model: "Roadster", size: "54" } }, questions, zone, stored);
    expect(body.metadata).toEqual({ source: "booking_page", bookingToken: "tok", answers: { size: 54 } });
    // Without answers, metadata is left out: the service then drops the answers and keeps the rest.
    const cleared = saveBody({ ...loaded, appointmentTypeId: "" }, [], zone, stored);
    expect(cleared).toMatchObject({ appointmentTypeId: null });
    expect(cleared).not.toHaveProperty("metadata");
  });

  it("leaves out an empty type, answers and participants when creating", () => {
    const body = saveBody(form({ appointmentTypeId: "" }), [], zone);
    expect(body).not.toHaveProperty("appointmentTypeId");
    expect(body).not.toHaveProperty("metadata");
    expect(body).not.toHaveProperty("participants");
  });
});

describe("answers", () => {
  it.each([
    ["boolean", true, true],
    ["boolean", false, false],
    ["boolean", " TRUE ", true],
    ["boolean", undefined, undefined],
    ["boolean", "yes", undefined],
    ["number", "12.5", 12.5],
    ["number", 3, 3],
    ["number", " ", undefined],
    ["number", "abc", undefined],
    ["email", "  Ada@Example.COM ", "ada@example.com"],
    ["email", "ada.example.com", undefined],
    ["email", "ada@example", undefined],
    ["telephone", " +1 (416) 555-0199 ", "+1 (416) 555-0199"],
    ["telephone", "555-01", undefined],
    ["telephone", "call me", undefined],
    ["text", "  hi  ", "hi"],
    ["text", "x".repeat(2001), undefined],
    ["single_select", "x".repeat(201), undefined],
    ["multi_select", ["a", "b"], ["a", "b"]],
    ["multi_select", [], undefined],
    ["date", "2026-03-10", "2026-03-10"],
    ["text", true, undefined],
  ] as const)("%s %j reads as %j", (type, raw, want) => {
    expect(normalizeAnswer(type, raw as never)).toEqual(want);
  });

  it("names the first required question without a valid answer", () => {
    const questions = [
      question({ identifier: "ok", required: true }),
      question({ identifier: "agree", inputType: "boolean", label: "Agree", required: true }),
      question({ identifier: "mail", inputType: "email", label: "Email", required: true }),
    ];
    expect(saveProblem(form({ questionAnswers: { ok: "yes", mail: "nope" } }), questions, zone)).toBe(
      "Missing or invalid 'Agree'.",
    );
    expect(missingAnswers(questions, { ok: "yes", agree: false, mail: "A@B.CO" })).toEqual([]);
  });

  it("keeps an answer by identifier across a type change and saves only the shown type's", () => {
    const first = [question({ identifier: "model" }), question({ identifier: "notes" })];
    const second = [question({ identifier: "model", label: "Bike" })];
    const f = form({ questionAnswers: { model: "Roadster", notes: "Left pedal squeaks" } });
    expect(saveBody({ ...f, appointmentTypeId: "apt_2" }, second, zone).metadata).toEqual({
      answers: { model: "Roadster" },
    });
    // Back on the first type, the other answer is still there.
    expect(saveBody(f, first, zone).metadata).toEqual({ answers: { model: "Roadster", notes: "Left pedal squeaks" } });
  });

  it("fills mapped questions from the contact only where empty", () => {
    const questions = [
      question({ identifier: "email", facetDefinitionId: "fd_email" }),
      question({ identifier: "phone", facetDefinitionId: "fd_phone" }),
      question({ identifier: "city", facetDefinitionId: "fd_city" }),
      question({ identifier: "free" }),
    ];
    const contact = {
      facetValues: [
        { facetDefinitionId: "fd_email", valueText: "ada@example.com" },
        { facetDefinitionId: "fd_phone", valueText: "+14165550199" },
        { facetDefinitionId: "fd_city", valueText: "" },
      ],
    };
    expect(fillFromContact(questions, { email: "typed@example.com", phone: "  " }, contact)).toEqual({
      email: "typed@example.com",
      phone: "+14165550199",
    });
  });
});

describe("busy badges", () => {
  const span = { start: Date.parse("2026-03-10T13:00:00Z"), end: Date.parse("2026-03-10T14:00:00Z") };
  const entries = [
    {
      workspaceUserId: "wu_1",
      blocks: [
        { appointmentId: "ap_1", start: "2026-03-10T13:00:00Z", end: "2026-03-10T14:00:00Z", title: "Fitting" },
        { appointmentId: "ap_2", start: "2026-03-10T14:00:00Z", end: "2026-03-10T15:00:00Z", title: "After" },
      ],
    },
    {
      workspaceUserId: "wu_2",
      blocks: [{ appointmentId: "ap_3", start: "2026-03-10T13:45:00Z", end: "2026-03-10T14:30:00Z", title: null }],
    },
  ];

  it("counts overlaps only, never the appointment being edited", () => {
    const editing = conflictsOf(entries, span, "ap_1");
    expect([...editing.keys()]).toEqual(["wu_2"]);
    const creating = conflictsOf(entries, span, null);
    expect(creating.get("wu_1")?.map((b) => b.appointmentId)).toEqual(["ap_1"]);
  });
});

describe("unsaved changes", () => {
  const base = { loaded: null, defaultLocation: "Main office" };
  const fresh = form({ title: "", location: "Main office" });

  it.each([
    { name: "an untouched new form", change: {}, dirty: false },
    { name: "a changed time alone", change: { startTime: "11:00", endTime: "12:00" }, dirty: false },
    { name: "a title", change: { title: "x" }, dirty: true },
    { name: "a contact", change: { contactId: "c_1" }, dirty: true },
    { name: "another location", change: { location: "Home" }, dirty: true },
    { name: "an invalid answer only", change: { questionAnswers: { mail: "nope" } }, dirty: false },
    { name: "a valid answer", change: { questionAnswers: { mail: "a@b.co" } }, dirty: true },
  ])("$name counts as changed: $dirty", ({ change, dirty }) => {
    const questions = [question({ identifier: "mail", inputType: "email" })];
    expect(hasUnsavedChanges({ ...fresh, ...change }, questions, base)).toBe(dirty);
  });

  it("an existing appointment is changed by any field, advisors compared as a set", () => {
    const loaded = formOfAppointment(stored, { timeZone: zone, location: "" });
    const against = { loaded, defaultLocation: "" };
    expect(hasUnsavedChanges({ ...loaded, advisorIds: ["wu_2", "wu_1"] }, [], against)).toBe(false);
    expect(hasUnsavedChanges({ ...loaded, endTime: "10:30" }, [], against)).toBe(true);
  });
});
