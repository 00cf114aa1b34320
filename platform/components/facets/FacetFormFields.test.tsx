import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@testing-library/jest-dom/vitest";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { format } from "date-fns";
import { queryKeys } from "@/app/query-keys";
import { preparePopups } from "@/components/ui/select-testing";
import type { FacetDefinition, FacetFormValues } from "@/features/facets/types";
import { createSaveLoop } from "./auto-save";
import { FacetFormFields, mergeIncoming, type FacetFormState } from "./FacetFormFields";

beforeAll(preparePopups);
afterEach(cleanup);

/** A save the test finishes by hand, to hold it "in flight". */
function slowSave() {
  const calls: { values: FacetFormValues; finish: (ok?: boolean) => void }[] = [];
  const save = vi.fn(
    (values: FacetFormValues) =>
      new Promise<void>((resolve, reject) => {
        calls.push({ values, finish: (ok = true) => (ok ? resolve() : reject(new Error("refused"))) });
      }),
  );
  return { save, calls };
}

describe("save loop", () => {
  it("requests during a slow save end in exactly one further save, with the newest values", async () => {
    const { save, calls } = slowSave();
    const loop = createSaveLoop(save);
    loop.request({ a: 1 });
    loop.request({ a: 2 });
    loop.request({ a: 3 });
    expect(save).toHaveBeenCalledTimes(1);
    calls[0]!.finish();
    await vi.waitFor(() => expect(save).toHaveBeenCalledTimes(2));
    expect(calls[1]!.values).toEqual({ a: 3 });
    calls[1]!.finish();
    await loop.idle();
    expect(save).toHaveBeenCalledTimes(2);
  });

  it("a failed save is not retried; the next request saves again", async () => {
    const { save, calls } = slowSave();
    const loop = createSaveLoop(save);
    loop.request({ a: 1 });
    calls[0]!.finish(false);
    await loop.idle();
    expect(save).toHaveBeenCalledTimes(1);
    loop.request({ a: 1 });
    expect(save).toHaveBeenCalledTimes(2);
  });

  it("keeps a copy, so values changed after the request are not what is saved", async () => {
    const { save, calls } = slowSave();
    const loop = createSaveLoop(save, (values: { list: string[] }) => ({ list: [...values.list] }));
    loop.request({ list: ["x"] });
    const values = { list: ["a"] };
    loop.request(values);
    values.list.push("b");
    calls[0]!.finish();
    await vi.waitFor(() => expect(save).toHaveBeenCalledTimes(2));
    expect(calls[1]!.values).toEqual({ list: ["a"] });
  });
});

const def = (id: string, dataType: string, extra: Partial<FacetDefinition> = {}): FacetDefinition => ({
  id,
  key: id,
  label: id[0]!.toUpperCase() + id.slice(1),
  dataType,
  targetObjectType: "contact",
  ...extra,
});

function renderForm(props: Partial<Parameters<typeof FacetFormFields>[0]> & { definitions: FacetDefinition[] }) {
  const client = new QueryClient({ defaultOptions: { queries: { staleTime: Infinity, retry: false } } });
  client.setQueryData(queryKeys.preferences.effective, { dateFormat: "MM/DD/YYYY", timeFormat: "12h" });
  const ui = (values: FacetFormValues) => (
    <QueryClientProvider client={client}>
      <FacetFormFields mode="inline" autoSave {...props} values={values} />
    </QueryClientProvider>
  );
  const view = render(ui(props.values ?? {}));
  return { rerender: (values: FacetFormValues) => view.rerender(ui(values)) };
}

describe("inline properties form", () => {
  const nickname = def("nickname", "text");
  const city = def("city", "text");

  it("saves when an editor is left, only when something changed, and two blurs during a slow save give one more save", async () => {
    const user = userEvent.setup();
    const { save, calls } = slowSave();
    renderForm({ definitions: [nickname, city], values: { nickname: "Al" }, onAutoSave: save });

    // Leaving an untouched field saves nothing.
    await user.click(screen.getByLabelText("Nickname"));
    await user.tab();
    expect(save).not.toHaveBeenCalled();

    await user.clear(screen.getByLabelText("Nickname"));
    await user.type(screen.getByLabelText("Nickname"), "Alfie");
    await user.tab();
    expect(save).toHaveBeenCalledTimes(1);
    expect(calls[0]!.values).toEqual({ nickname: "Alfie" });

    // Two more edits while the first save runs.
    await user.type(screen.getByLabelText("City"), "Oslo");
    fireEvent.blur(screen.getByLabelText("City"));
    await user.type(screen.getByLabelText("Nickname"), "!");
    fireEvent.blur(screen.getByLabelText("Nickname"));
    expect(save).toHaveBeenCalledTimes(1);

    await act(async () => calls[0]!.finish());
    await vi.waitFor(() => expect(save).toHaveBeenCalledTimes(2));
    expect(calls[1]!.values).toEqual({ nickname: "Alfie!", city: "Oslo" });
    await act(async () => calls[1]!.finish());
    expect(save).toHaveBeenCalledTimes(2);
  });

  it("Enter in a text box saves; Shift+Enter does not", async () => {
    const user = userEvent.setup();
    const save = vi.fn();
    renderForm({ definitions: [nickname], onAutoSave: save });
    await user.type(screen.getByLabelText("Nickname"), "Bo{Shift>}{Enter}{/Shift}");
    await new Promise((r) => setTimeout(r, 5));
    expect(save).not.toHaveBeenCalled();
    await user.keyboard("{Enter}");
    await vi.waitFor(() => expect(save).toHaveBeenCalledWith({ nickname: "Bo" }));
  });

  it("a required e-mail holding no address blocks saving until corrected", async () => {
    const user = userEvent.setup();
    const save = vi.fn();
    const email = def("email", "email", { required: true, label: "Work email" });
    renderForm({ definitions: [email], onAutoSave: save });
    const input = screen.getByLabelText("Work email");
    await user.type(input, "not-an-address");
    await user.tab();
    expect(save).not.toHaveBeenCalled();
    expect(screen.getByRole("alert")).toHaveTextContent("Enter a valid email address");

    await user.clear(input);
    await user.type(input, "jo@example.com");
    await user.tab();
    expect(save).toHaveBeenCalledWith({ email: "jo@example.com" });
  });

  it("a reloaded record replaces untouched fields and keeps the ones being edited", async () => {
    const user = userEvent.setup();
    const { rerender } = renderForm({ definitions: [nickname, city], values: { nickname: "Al", city: "Rome" } });
    await user.clear(screen.getByLabelText("City"));
    await user.type(screen.getByLabelText("City"), "Oslo");
    rerender({ nickname: "Albert", city: "Rome" });
    expect(screen.getByLabelText("Nickname")).toHaveValue("Albert");
    expect(screen.getByLabelText("City")).toHaveValue("Oslo");
  });

  it("a date and time shows in the browser's time and is saved as the instant; a time of day stays as typed", async () => {
    const user = userEvent.setup();
    const save = vi.fn();
    const meeting = def("meeting", "datetime");
    const opens = def("opens", "time");
    renderForm({
      definitions: [meeting, opens],
      values: { meeting: "2026-03-05T14:30:00.000Z", opens: "1970-01-01T09:00:00.000Z" },
      onAutoSave: save,
    });
    const local = new Date("2026-03-05T14:30:00.000Z");
    expect(screen.getByLabelText("Meeting")).toHaveTextContent(format(local, "MM/dd/yyyy h:mm a"));
    expect(screen.getByLabelText("Opens")).toHaveValue("09:00");

    await user.click(screen.getByLabelText("Meeting"));
    await user.click(within(screen.getByRole("dialog")).getByRole("button", { name: /March 6th, 2026/ }));
    const time = screen.getByLabelText("Time");
    await user.clear(time);
    await user.type(time, "08:15");
    await user.keyboard("{Escape}");
    fireEvent.change(screen.getByLabelText("Opens"), { target: { value: "10:30" } });
    fireEvent.blur(screen.getByLabelText("Opens"));
    await vi.waitFor(() =>
      expect(save).toHaveBeenLastCalledWith({
        meeting: new Date(2026, 2, 6, 8, 15).toISOString(),
        opens: "10:30",
      }),
    );
  });

  it("a picked day saves at once; a cleared date saves nothing and reads as its placeholder, not as a date", async () => {
    const user = userEvent.setup();
    const save = vi.fn();
    renderForm({ definitions: [def("birthday", "date")], values: { birthday: "1990-04-02" }, onAutoSave: save });
    const birthday = screen.getByLabelText("Birthday");
    expect(birthday).toHaveTextContent("04/02/1990");

    await user.click(birthday);
    await user.click(within(screen.getByRole("dialog")).getByRole("button", { name: /April 9th, 1990/ }));
    await vi.waitFor(() => expect(save).toHaveBeenLastCalledWith({ birthday: "1990-04-09" }));

    await user.click(screen.getByRole("button", { name: "Clear Birthday" }));
    expect(birthday).toHaveTextContent("Set birthday");
    await vi.waitFor(() => expect(save).toHaveBeenLastCalledWith({ birthday: null }));
  });

  it("merging: a field the user changed wins, a field he left takes the incoming value", () => {
    expect(mergeIncoming({ a: "mine", b: "x" }, { a: "old", b: "x" }, { a: "theirs", b: "y" })).toEqual({
      a: "mine",
      b: "y",
    });
  });
});

describe("form mode", () => {
  it("reports whether the dialog can submit: not while a required field is empty", async () => {
    const user = userEvent.setup();
    const states: FacetFormState[] = [];
    const name = def("name", "text", { required: true, label: "Name", description: "What to call them" });
    const phone = def("phone", "telephone", { required: true, label: "Phone" });
    const client = new QueryClient();
    render(
      <QueryClientProvider client={client}>
        <FacetFormFields
          mode="form"
          definitions={[name, phone]}
          values={{}}
          onStateChange={(state) => states.push(state)}
        />
      </QueryClientProvider>,
    );
    expect(states.at(-1)).toMatchObject({ canSubmit: false, isDirty: false });
    expect(screen.getByLabelText(/^Name/)).toHaveAttribute("placeholder", "Set name");
    expect(screen.getByText("What to call them")).toBeInTheDocument();

    await user.type(screen.getByLabelText(/^Name/), "Ada");
    expect(states.at(-1)).toMatchObject({ canSubmit: false, isDirty: true });
    await user.type(screen.getByPlaceholderText("Set phone"), "2025550143");
    expect(states.at(-1)).toEqual({
      canSubmit: true,
      isDirty: true,
      values: { name: "Ada", phone: "+12025550143" },
    });
  });
});
