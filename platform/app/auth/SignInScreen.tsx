import { useSearch } from "@tanstack/react-router";
import { Link } from "@tanstack/react-router";
import { useState, type FormEvent } from "react";
import { z } from "zod";
import { Button } from "@/components/ui/button";
import { Card, CardDescription, CardTitle } from "@/components/ui/card";
import { FieldError, Input, Label } from "@/components/ui/input";
import { buildContactSupportErrorMessage, toast } from "@/app/notify";
import { safeRedirect } from "@/app/search";
import { expectSession } from "@/db/boot";
import { authClient } from "./auth-client";
import { AuthFrame } from "./SignedOutLayout";
import { OTP_LENGTH, OtpField } from "./OtpField";

const emailSchema = z.email();
export const isValidEmail = (email: string) => emailSchema.safeParse(email.trim()).success;

type Screen = "email-input" | "otp-input";

export function SignInScreen() {
  const { redirect } = useSearch({ strict: false }) as { redirect?: string };
  const [screen, setScreen] = useState<Screen>("email-input");
  const [email, setEmail] = useState<string | undefined>();
  const [emailText, setEmailText] = useState("");
  const [touched, setTouched] = useState(false);
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);

  const sendCode = (address: string) => authClient.emailOtp.sendVerificationOtp({ email: address, type: "sign-in" });

  const reset = () => {
    setScreen("email-input");
    setEmail(undefined);
    setEmailText("");
    setTouched(false);
    setCode("");
  };

  const submitEmail = async (event: FormEvent) => {
    event.preventDefault();
    setTouched(true);
    if (!isValidEmail(emailText) || busy) return;
    const address = emailText.trim();
    setBusy(true);
    const { error } = await sendCode(address);
    setBusy(false);
    if (error) {
      toast.error(buildContactSupportErrorMessage("Failed to send verification code, please try again."));
      setScreen("email-input");
      return;
    }
    setEmail(address);
    setScreen("otp-input");
  };

  const submitCode = async (otp: string) => {
    if (busy) return;
    if (!email) {
      toast.error("Please enter your email address again to continue.");
      reset();
      return;
    }
    setBusy(true);
    const { error } = await authClient.signIn.emailOtp({ email, otp });
    if (error) {
      setBusy(false);
      toast.error("Please check that you entered the correct code.");
      return;
    }
    // A full load, so every cache starts from the new session; that load starts the
    // local store's engine while it boots.
    expectSession();
    window.location.replace(safeRedirect(redirect));
  };

  const resend = async () => {
    if (!email) {
      toast.error("Please enter your email address again to continue.");
      return;
    }
    const { error } = await sendCode(email);
    if (!error) toast.success(`Verification code has been sent to your email address: ${email}.`);
  };

  const emailError = touched && !isValidEmail(emailText) ? "Please enter a valid email address" : undefined;

  return (
    <AuthFrame>
      {screen === "email-input" ? (
        <Card className="w-full">
          <form className="flex flex-col gap-5" onSubmit={submitEmail} noValidate>
            <div className="space-y-1 text-center">
              <CardTitle>Welcome back</CardTitle>
              <CardDescription>Sign in with your email</CardDescription>
            </div>
            <div className="flex flex-col gap-2">
              <Label htmlFor="signin-email">Email</Label>
              <Input
                id="signin-email"
                type="email"
                autoComplete="email"
                autoFocus
                placeholder="jane@example.com"
                value={emailText}
                aria-invalid={emailError ? true : undefined}
                aria-describedby={emailError ? "signin-email-error" : undefined}
                onChange={(e) => {
                  setEmailText(e.target.value);
                  setTouched(true);
                }}
              />
              <FieldError id="signin-email-error">{emailError}</FieldError>
            </div>
            <Button type="submit" disabled={busy}>
              Continue
            </Button>
            <p className="text-center text-sm text-muted-foreground">
              Don&apos;t have an account?{" "}
              <Link to="/signup" search={{ redirect }} className="text-foreground underline underline-offset-4">
                Sign up
              </Link>
            </p>
          </form>
        </Card>
      ) : (
        <Card className="w-full">
          <form
            className="flex flex-col gap-5"
            onSubmit={(e) => {
              e.preventDefault();
              void submitCode(code);
            }}
          >
            <div className="space-y-1 text-center">
              <CardTitle>Check your email</CardTitle>
              <CardDescription>
                Enter the verification code we sent to your email address:{" "}
                <span className="font-medium text-foreground">{email}</span>
              </CardDescription>
            </div>
            <div className="flex flex-col gap-2">
              <OtpField
                value={code}
                onChange={setCode}
                onComplete={(value) => void submitCode(value)}
                disabled={busy}
              />
            </div>
            <p className="text-center text-sm text-muted-foreground">
              Didn&apos;t receive the code?{" "}
              <button
                type="button"
                className="text-foreground underline underline-offset-4"
                onClick={() => void resend()}
              >
                Resend
              </button>
            </p>
            <Button type="submit" disabled={busy || code.length < OTP_LENGTH}>
              Continue
            </Button>
            <Button type="button" variant="ghost" onClick={reset}>
              Back to sign in
            </Button>
          </form>
        </Card>
      )}
    </AuthFrame>
  );
}
