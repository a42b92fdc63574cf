// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { NoticesProvider } from "../feedback/notices";
import type { InvitationView } from "../vault/engine-api";
import { FingerprintCheck } from "./FingerprintCheck";
import { fingerprintSettled, fingerprintState, sameFingerprint } from "./fingerprint-state";
import { InvitationCard } from "./InvitationCard";
import type { SharingOps } from "./use-sharing";

const FP = "3f2a 9b01 c4d5 e6f7 0819 2a3b 4c5d 6e7f";
const OTHER = "3f2a 9b01 c4d5 e6f7 0819 2a3b 4c5d 6e70";

const calls: { op: string; args: unknown[] }[] = [];
const fakeOps = new Proxy(
  {},
  {
    get:
      (_t, op: string) =>
      (...args: unknown[]) => {
        calls.push({ op, args });
        return Promise.resolve(undefined);
      },
  },
) as SharingOps;

vi.mock("./use-sharing", () => ({
  useSharingCall: () => (op: (ops: SharingOps) => Promise<unknown>) => op(fakeOps),
}));

afterEach(() => {
  cleanup();
  calls.length = 0;
});

describe("fingerprintState", () => {
  it.each([
    { name: "a remembered key", confirmed: true, keyChanged: false, typed: "", state: "confirmed" },
    {
      name: "a remembered key ignores typing",
      confirmed: true,
      keyChanged: false,
      typed: "00",
      state: "confirmed",
    },
    {
      name: "nothing compared",
      confirmed: false,
      keyChanged: false,
      typed: "",
      state: "unchecked",
    },
    {
      name: "a different key than confirmed",
      confirmed: false,
      keyChanged: true,
      typed: " ",
      state: "changed",
    },
    {
      name: "read aloud with dashes and capitals",
      confirmed: false,
      keyChanged: false,
      typed: "3F2A-9B01-C4D5-E6F7-0819-2A3B-4C5D-6E7F",
      state: "matches",
    },
    {
      name: "a changed key compared again",
      confirmed: false,
      keyChanged: true,
      typed: FP,
      state: "matches",
    },
    { name: "one digit off", confirmed: false, keyChanged: false, typed: OTHER, state: "mismatch" },
    {
      name: "only a prefix",
      confirmed: false,
      keyChanged: false,
      typed: "3f2a 9b01",
      state: "mismatch",
    },
  ])("$name", ({ confirmed, keyChanged, typed, state }) => {
    const got = fingerprintState({ fingerprint: FP, confirmed, keyChanged }, typed);
    expect(got).toBe(state);
    expect(fingerprintSettled(got)).toBe(state === "confirmed" || state === "matches");
  });

  it("never matches an empty or non-hex typing", () => {
    expect(sameFingerprint("", "")).toBe(false);
    expect(sameFingerprint("zz zz", "")).toBe(false);
  });
});

function Check(props: { confirmed: boolean; keyChanged: boolean }) {
  const [typed, setTyped] = useState("");
  return (
    <FingerprintCheck
      email="bo@example.com"
      fingerprint={FP}
      typed={typed}
      onTyped={setTyped}
      {...props}
    />
  );
}

const typeInto = (label: string, value: string) => {
  fireEvent.change(screen.getByLabelText(label), { target: { value } });
};

describe("FingerprintCheck", () => {
  it("shows a confirmed key without asking to compare", () => {
    render(<Check confirmed keyChanged={false} />);
    expect(screen.getByText("Fingerprint confirmed")).toBeTruthy();
    expect(screen.getByText(FP)).toBeTruthy();
    expect(screen.queryByLabelText("Fingerprint they read to you")).toBeNull();
  });

  it("warns about a changed key, then follows what is typed", () => {
    render(<Check confirmed={false} keyChanged />);
    expect(
      screen.getByText(
        "bo@example.com's key changed since you confirmed it. Compare fingerprints with them again before you go on.",
      ),
    ).toBeTruthy();
    typeInto("Fingerprint they read to you", OTHER);
    expect(screen.getByRole("alert").textContent).toBe("That fingerprint doesn't match their key");
    typeInto("Fingerprint they read to you", FP.toUpperCase().replace(/ /g, ""));
    expect(screen.getByText("Fingerprints match")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("asks a first-time contact to read their fingerprint", () => {
    render(<Check confirmed={false} keyChanged={false} />);
    expect(
      screen.getByText(
        "Ask bo@example.com to read you their sharing fingerprint, and compare it with this one.",
      ),
    ).toBeTruthy();
  });
});

const invitation = (over: Partial<InvitationView>): InvitationView => ({
  id: "inv-1",
  vaultId: "11111111-1111-4111-8111-111111111111",
  vaultName: "Family",
  role: "editor",
  from: { email: "ann@example.com", fingerprint: FP },
  proofValid: true,
  verified: false,
  keyChanged: false,
  createdAt: "2026-12-14T10:00:00Z",
  ...over,
});

const renderCard = (view: InvitationView) =>
  render(
    <NoticesProvider>
      <InvitationCard invitation={view} onDone={() => undefined} />
    </NoticesProvider>,
  );

const button = (name: string) => screen.getByRole<HTMLButtonElement>("button", { name });

describe("InvitationCard", () => {
  it("accepts an unconfirmed inviter only with a matching fingerprint, and passes it on", async () => {
    renderCard(invitation({}));
    expect(screen.getByText("Can edit")).toBeTruthy();
    expect(button("Accept").disabled).toBe(true);
    typeInto("Fingerprint they read to you", OTHER);
    expect(button("Accept").disabled).toBe(true);
    typeInto("Fingerprint they read to you", FP);
    expect(button("Accept").disabled).toBe(false);
    fireEvent.click(button("Accept"));
    await screen.findByText("You joined Family");
    expect(calls).toEqual([{ op: "acceptInvitation", args: ["inv-1", FP] }]);
  });

  it("accepts a remembered inviter at once", async () => {
    renderCard(invitation({ verified: true }));
    expect(screen.getByText("Fingerprint confirmed")).toBeTruthy();
    fireEvent.click(button("Accept"));
    await screen.findByText("You joined Family");
    expect(calls).toEqual([{ op: "acceptInvitation", args: ["inv-1", null] }]);
  });

  it("offers only Decline for an invitation whose proof fails", async () => {
    renderCard(invitation({ proofValid: false, vaultName: null, verified: false }));
    expect(
      screen.getByText("This invitation couldn't be verified, so it can't be accepted"),
    ).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Accept" })).toBeNull();
    fireEvent.click(button("Decline"));
    await screen.findByText("Invitation declined");
    expect(calls).toEqual([{ op: "declineInvitation", args: ["inv-1"] }]);
  });
});
