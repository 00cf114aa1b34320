import { Link, useSearch } from "@tanstack/react-router";
import { useState, type FormEvent } from "react";
import { Button, buttonVariants } from "@/components/ui/button";
import { Card, CardDescription, CardTitle } from "@/components/ui/card";
import { FieldError, Input, Label } from "@/components/ui/input";
import { mutations } from "@/app/mutations";
import { buildContactSupportErrorMessage, toast } from "@/app/notify";
import { AuthFrame } from "./SignedOutLayout";
import { isValidEmail } from "./SignInScreen";

type Fields = { companyName: string; name: string; email: string };

export function validateWaitlist(fields: Fields): Partial<Record<keyof Fields, string>> {
  const errors: Partial<Record<keyof Fields, string>> = {};
  if (!fields.companyName.trim()) errors.companyName = "Please enter your company name";
  if (!fields.name.trim()) errors.name = "Please enter your name";
  if (!isValidEmail(fields.email)) errors.email = "Please enter a valid email address";
  return errors;
}

export function SignUpScreen() {
  const { redirect } = useSearch({ strict: false }) as { redirect?: string };
  const [screen, setScreen] = useState<"info-input" | "wait-list">("info-input");
  const [fields, setFields] = useState<Fields>({ companyName: "", name: "", email: "" });
  const [touched, setTouched] = useState<Partial<Record<keyof Fields, boolean>>>({});
  const [busy, setBusy] = useState(false);
  const [email, setEmail] = useState<string>();
  const errors = validateWaitlist(fields);

  const field = (key: keyof Fields, label: string, placeholder: string, type = "text") => (
    <div className="flex flex-col gap-2">
      <Label htmlFor={`signup-${key}`}>{label}</Label>
      <Input
        id={`signup-${key}`}
        type={type}
        placeholder={placeholder}
        value={fields[key]}
        aria-invalid={touched[key] && errors[key] ? true : undefined}
        onChange={(e) => {
          setFields((f) => ({ ...f, [key]: e.target.value }));
          setTouched((t) => ({ ...t, [key]: true }));
        }}
      />
      <FieldError>{touched[key] ? errors[key] : undefined}</FieldError>
    </div>
  );

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setTouched({ companyName: true, name: true, email: true });
    if (Object.keys(errors).length > 0 || busy) return;
    setBusy(true);
    try {
      await mutations.admin.waitlist.create({
        companyName: fields.companyName.trim(),
        email: fields.email.trim(),
        name: fields.name.trim(),
      });
      setEmail(fields.email.trim());
      setScreen("wait-list");
    } catch {
      toast.error(buildContactSupportErrorMessage("Failed to create account, please try again."));
    } finally {
      setBusy(false);
    }
  };

  return (
    <AuthFrame>
      <Card className="w-full">
        {screen === "info-input" ? (
          <form className="flex flex-col gap-5" onSubmit={submit} noValidate>
            <div className="space-y-1 text-center">
              <CardTitle>Create your account</CardTitle>
              <CardDescription>Enter your email below to create your account</CardDescription>
            </div>
            {field("companyName", "Company name", "Acme Inc")}
            {field("name", "Name", "Jane Doe")}
            {field("email", "Email", "jane@example.com", "email")}
            <Button type="submit" disabled={busy} aria-busy={busy}>
              {busy ? "Continue..." : "Continue"}
            </Button>
            <p className="text-center text-sm text-muted-foreground">
              Already have an account?{" "}
              <Link to="/signin" search={{ redirect }} className="text-foreground underline underline-offset-4">
                Sign in
              </Link>
            </p>
          </form>
        ) : (
          <div className="flex flex-col gap-5 text-center">
            <CardTitle>Account created</CardTitle>
            <CardDescription>
              Check your inbox for updates and next steps. Our team will reach out at your email address: {email}
            </CardDescription>
            <Link to="/signin" search={{ redirect }} className={buttonVariants()}>
              Back to sign in
            </Link>
          </div>
        )}
      </Card>
    </AuthFrame>
  );
}
