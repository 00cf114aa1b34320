import { describe, expect, it } from "vitest";
import { defaultWeeklySchedule, emptyWeeklySchedule, scheduleToRules } from "@/components/weekly-schedule-editor";
import { partialSaveMessage, scheduleChanged } from "./AppointmentTypeEditorPage";
import { confirmationAnswers, requiredAnswered } from "./booking-answers";
import {
  advisorCandidates,
  filterTypes,
  firstAdvisor,
  formErrors,
  formOf,
  notificationSettingsOf,
  optionsFromEditor,
  settingsPayload,
  type AppointmentType,
  type Question,
} from "./editor-model";
import { placeQuestion } from "./QuestionsTab";

const stored: AppointmentType = {
  id: "apty_1",
  title: "Intro call",
  slug: "intro-call",
  description: null,
  color: "teal",
  duration: 30,
  bufferBefore: 0,
  bufferAfter: 15,
  minimumNotice: 2880,
  maxAdvanceDays: 60,
  slotInterval: null,
  requiresConfirmation: false,
  disableCancelling: false,
  disableRescheduling: true,
  assignmentStrategy: "round_robin",
  phoneNumberId: null,
  emailDomainId: null,
  emailFromAddress: null,
  notificationSettings: { reminderSms: true },
  status: "active",
  advisors: [
    { id: "a1", workspaceUserId: "wu_1", isActive: true },
    { id: "a2", workspaceUserId: "wu_2", isActive: false },
  ],
};

describe("the editor form", () => {
  it("loads active advisors only, notice in days and notification defaults for missing keys", () => {
    const form = formOf(stored);
    expect(form.advisorWorkspaceUserIds).toEqual(["wu_1"]);
    expect([form.minimumNoticeValue, form.minimumNoticeUnit]).toEqual(["2", "days"]);
    expect(form.notificationSettings.reminderSms).toBe(true);
    expect(form.notificationSettings.confirmationEmail).toBe(false);
    expect(form.notificationSettings.reminderTimes).toEqual([60]);
  });

  it.each([
    [{ title: "  " }, { title: "Title is required" }],
    [{ advisorWorkspaceUserIds: [] }, { advisors: "Select at least one advisor" }],
    [{ duration: "0" }, { duration: "Must be 1 or greater" }],
    [{ duration: "1.5" }, { duration: "Must be a whole number" }],
    [{ minimumNoticeValue: "-1" }, { minimumNotice: "Must be 0 or greater" }],
    [{ maxAdvanceDays: "" }, { maxAdvanceDays: "Must be a whole number" }],
    [{ color: "chartreuse" }, { color: "Choose a colour from the palette" }],
  ])("refuses %j", (patch, errors) => {
    expect(formErrors({ ...formOf(stored), ...patch })).toEqual(errors);
  });

  it("saves notice in minutes, drops a blank description and a from address without its domain", () => {
    const form = {
      ...formOf(stored),
      minimumNoticeValue: "3",
      minimumNoticeUnit: "hours" as const,
      description: "   ",
      emailFromAddress: "front",
    };
    const body = settingsPayload(form, "intro-call");
    expect(body.minimumNotice).toBe(180);
    expect("description" in body).toBe(false);
    expect(body.emailFromAddress).toBeNull();
    expect(settingsPayload({ ...form, emailDomainId: "d1" }, "").emailFromAddress).toBe("front");
    expect(settingsPayload({ ...form, title: "New Name" }, "").slug).toBe("new-name");
    expect(body.slug).toBe("intro-call");
  });

  it("keeps stored notification switches whatever the channels", () => {
    expect(notificationSettingsOf({ confirmationCall: true, reminderTimes: [5, 720] })).toMatchObject({
      confirmationCall: true,
      reminderTimes: [5, 720],
    });
  });
});

describe("schedule change detection", () => {
  it.each([
    ["nothing stored and the default week shown", [], defaultWeeklySchedule(), true],
    ["nothing stored and every day off", [], emptyWeeklySchedule(), false],
    ["the stored rules as loaded", scheduleToRules(defaultWeeklySchedule()), defaultWeeklySchedule(), false],
    ["a day switched off", scheduleToRules(defaultWeeklySchedule()), emptyWeeklySchedule(), true],
  ])("%s", (_name, rules, schedule, changed) => {
    expect(scheduleChanged(schedule, rules)).toBe(changed);
  });

  it("names the steps that went through", () => {
    expect(partialSaveMessage(["details", "availability"])).toBe(
      "Partially saved (details, availability). Please retry to finish saving.",
    );
  });
});

const question = (label: string, over: Partial<Question> = {}): Question => ({
  enabled: true,
  facetDefinitionId: null,
  identifier: "",
  inputType: "text",
  label,
  options: [],
  placeholder: null,
  required: false,
  ...over,
});

describe("placing a question from its dialog", () => {
  it("gives a second Email question email_2, keeps an edited one's identifier and place", () => {
    let list = placeQuestion([], question("Email"), null)!;
    list = placeQuestion(list, question("Email"), null)!;
    expect(list.map((q) => q.identifier)).toEqual(["email", "email_2"]);
    list = placeQuestion(list, question("Work email", { identifier: "email" }), 0)!;
    expect(list.map((q) => [q.identifier, q.label])).toEqual([
      ["email", "Work email"],
      ["email_2", "Email"],
    ]);
  });

  it("discards a label that gives no identifier", () => {
    expect(placeQuestion([], question("???"), null)).toBeNull();
  });

  it("fixes an option's value from its label once, unique within the question", () => {
    expect(
      optionsFromEditor([
        { id: "1", label: "Follow-up visit" },
        { id: "2", label: "Follow up visit" },
        { id: "3", label: "Renamed", value: "kept" },
      ]).map((o) => o.value),
    ).toEqual(["follow_up_visit", "follow_up_visit_2", "kept"]);
  });
});

describe("advisors and the list search", () => {
  const users = [
    { id: "wu_1", displayName: "Zoe Zhang", email: "zoe@example.com", status: "active", userId: "u1" },
    { id: "wu_2", displayName: "Adam Ames", email: "adam@example.com", status: "active", userId: "u2" },
    { id: "wu_3", displayName: "Gone Guy", email: "gone@example.com", status: "removed", userId: "u3" },
  ];

  it("offers active members not yet chosen, by name, matching name or e-mail", () => {
    expect(advisorCandidates(users, [], "").map((u) => u.id)).toEqual(["wu_2", "wu_1"]);
    expect(advisorCandidates(users, ["wu_2"], "EXAMPLE").map((u) => u.id)).toEqual(["wu_1"]);
    expect(advisorCandidates(users, [], "gone")).toEqual([]);
  });

  it.each([
    ["u2", "wu_2"],
    ["u3", "wu_1"],
    [undefined, "wu_1"],
  ])("a new type's advisor for user %s is %s", (userId, advisor) => {
    expect(firstAdvisor(users, userId)?.id).toBe(advisor);
  });

  it("matches title, slug and advisor names, sorted by title", () => {
    const types = [
      {
        ...stored,
        id: "b",
        title: "Zeta",
        slug: "z",
        advisors: [{ id: "x", workspaceUserId: "wu_2", isActive: true }],
      },
      { ...stored, id: "a", title: "Alpha", slug: "custom-slug", advisors: [] },
    ];
    expect(filterTypes(types, users, "").map((t) => t.id)).toEqual(["a", "b"]);
    expect(filterTypes(types, users, "adam").map((t) => t.id)).toEqual(["b"]);
    expect(filterTypes(types, users, "CUSTOM").map((t) => t.id)).toEqual(["a"]);
  });
});

describe("the preview's questions", () => {
  const questions = [
    question("Name", { identifier: "name", required: true }),
    question("Phone", { identifier: "phone", inputType: "telephone" }),
    question("Consent", { identifier: "consent", inputType: "boolean", required: true }),
    question("Topics", {
      identifier: "topics",
      inputType: "multi_select",
      required: true,
      options: [
        { label: "Sales", value: "sales" },
        { label: "Support", value: "support" },
      ],
    }),
  ];

  it.each([
    [{ name: "Ann", consent: true, topics: ["sales"] }, true],
    [{ name: "  ", consent: true, topics: ["sales"] }, false],
    [{ name: "Ann", consent: false, topics: ["sales"] }, false],
    [{ name: "Ann", consent: true, topics: [] }, false],
  ])("answers %j complete the step: %s", (answers, complete) => {
    expect(requiredAnswered(questions, answers)).toBe(complete);
  });

  it("shows non-empty text, formatted phone and option labels, never yes/no answers", () => {
    expect(
      confirmationAnswers(questions, { name: "Ann", phone: "4155550123", consent: true, topics: ["support", "sales"] }),
    ).toEqual([
      { label: "Name", value: "Ann" },
      { label: "Phone", value: "+1 415 555 0123" },
      { label: "Topics", value: "Support, Sales" },
    ]);
  });
});
