// @vitest-environment happy-dom
// "Verify it's you": its choices, its enabling rule and what a dead sign-in does to the call.
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { VaultProvider } from "../src/ui/vault/vault-context";
import type { VerifyRequest } from "../src/ui/verify/verify-controller";
import { VerifyDialog } from "../src/ui/verify/VerifyDialog";
import { testDevice } from "./support/engines";

afterEach(() => {
  cleanup();
});

function show(methods: ("totp" | "sms" | "backup")[]) {
  const request: VerifyRequest = {
    demand: { mfaToken: "t1", methods, phoneHint: "•••• 42" },
    done: vi.fn(),
    cancel: vi.fn(),
  };
  render(
    <VaultProvider engine={testDevice().engine}>
      <VerifyDialog request={request} />
    </VaultProvider>,
  );
  return request;
}

const verify = () => screen.getByRole<HTMLButtonElement>("button", { name: "Verify" });
const code = (label: string, value: string) => {
  fireEvent.change(screen.getByLabelText(label), { target: { value } });
};

describe("Verify it's you", () => {
  it("preselects the first method and enables Verify once a code is typed", () => {
    show(["totp", "sms", "backup"]);
    expect(
      screen.getByText(
        "Your account has two-step verification on. Enter a code to finish signing in.",
      ),
    ).toBeTruthy();
    expect(verify().disabled).toBe(true);
    code("6-digit code from your authenticator app", "123456");
    expect(verify().disabled).toBe(false);
  });

  it("keeps Verify off for a text message until a code was sent", () => {
    show(["sms"]);
    expect(screen.getByRole("button", { name: "Send code to •••• 42" })).toBeTruthy();
    code("Code from the text message", "123456");
    expect(verify().disabled).toBe(true);
  });

  it("explains a backup code and offers only Cancel without methods", () => {
    show(["backup"]);
    expect(
      screen.getByText(
        "One of the codes you saved when you turned on two-step verification. Each works once.",
      ),
    ).toBeTruthy();
    cleanup();
    const request = show([]);
    expect(screen.queryByRole("button", { name: "Verify" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(request.cancel).toHaveBeenCalled();
  });

  it("closes and fails the call when the sign-in has expired", async () => {
    const request = show(["totp"]);
    code("6-digit code from your authenticator app", "123456");
    fireEvent.click(verify());
    await waitFor(() => {
      expect(request.cancel).toHaveBeenCalledWith("This sign-in expired. Start again.");
    });
  });
});
