// @vitest-environment happy-dom
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { addNotice, type Notice } from "./notice-list";
import { copiedText } from "./copy";
import { NoticesProvider, useClearNoticesOnLock, useNotify, type Notify } from "./notices";

const n = (id: number, text: string): Notice => ({ id, text, kind: "info" });
const texts = (list: readonly Notice[]) => list.map((x) => x.text);

describe("addNotice", () => {
  it.each([
    { name: "first notice", before: [], add: "a", after: ["a"] },
    { name: "the same text twice shows once", before: ["a"], add: "a", after: ["a"] },
    {
      name: "a repeated text moves to the newest place",
      before: ["a", "b"],
      add: "a",
      after: ["b", "a"],
    },
    {
      name: "three at most, the oldest goes",
      before: ["a", "b", "c"],
      add: "d",
      after: ["b", "c", "d"],
    },
    {
      name: "a duplicate among three leaves room",
      before: ["a", "b", "c"],
      add: "b",
      after: ["a", "c", "b"],
    },
  ])("$name", ({ before, add, after }) => {
    const list = before.map((t, i) => n(i + 1, t));
    expect(texts(addNotice(list, n(99, add)))).toEqual(after);
  });
});

describe("copiedText", () => {
  it.each([
    { label: "Password", clears: true, text: "Password copied · clears in 90s" },
    { label: "Secret Key", clears: false, text: "Secret Key copied" },
    { label: undefined, clears: true, text: "Copied · clears in 90s" },
  ])("$label, clears $clears", ({ label, clears, text }) => {
    expect(copiedText(label, clears)).toBe(text);
  });
});

describe("NoticesProvider", () => {
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  function mount(): Notify {
    let notify: Notify = () => undefined;
    function Grab() {
      notify = useNotify();
      return null;
    }
    render(
      <NoticesProvider>
        <Grab />
      </NoticesProvider>,
    );
    return notify;
  }

  it("announces danger at once and the rest politely, and removes each after 3.2 s", () => {
    vi.useFakeTimers();
    const notify = mount();
    act(() => {
      notify("Saved", "success");
      notify("Couldn't copy to the clipboard", "danger");
    });
    expect(screen.getByRole("status").textContent).toContain("Saved");
    expect(screen.getByRole("alert").textContent).toContain("Couldn't copy to the clipboard");
    act(() => {
      vi.advanceTimersByTime(3199);
    });
    expect(screen.queryByText("Saved")).not.toBeNull();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(screen.queryByText("Saved")).toBeNull();
    expect(screen.queryByText("Couldn't copy to the clipboard")).toBeNull();
  });

  it("shows the same notice twice in a row once, and four as the newest three", () => {
    vi.useFakeTimers();
    const notify = mount();
    act(() => {
      notify("Copied");
      notify("Copied");
    });
    expect(screen.getAllByText("Copied")).toHaveLength(1);
    act(() => {
      for (const t of ["one", "two", "three"]) notify(t);
    });
    expect(screen.queryByText("Copied")).toBeNull();
    expect(screen.getAllByText(/one|two|three/)).toHaveLength(3);
  });

  function mountWithStatus(status: string) {
    let notify: Notify = () => undefined;
    function Screens({ status }: { status: string }) {
      notify = useNotify();
      useClearNoticesOnLock(status);
      return null;
    }
    const view = render(
      <NoticesProvider>
        <Screens status={status} />
      </NoticesProvider>,
    );
    return {
      notify: (text: string) => {
        act(() => {
          notify(text);
        });
      },
      status: (next: string) => {
        view.rerender(
          <NoticesProvider>
            <Screens status={next} />
          </NoticesProvider>,
        );
      },
    };
  }

  it("takes every notice away as the vault locks, and only then", () => {
    vi.useFakeTimers();
    const w = mountWithStatus("unlocked");
    w.notify("Archived Bank");
    w.notify("Password copied · clears in 90s");
    w.status("unlocked");
    expect(screen.queryByText("Archived Bank")).not.toBeNull();
    w.status("locked");
    expect(screen.queryByText("Archived Bank")).toBeNull();
    expect(screen.queryByText(/copied/)).toBeNull();
    // A notice raised on the lock screen stays its full time; its timer was not cancelled.
    w.notify("Couldn't sync");
    w.status("locked");
    expect(screen.queryByText("Couldn't sync")).not.toBeNull();
    act(() => {
      vi.advanceTimersByTime(3200);
    });
    expect(screen.queryByText("Couldn't sync")).toBeNull();
    // Signing out is not locking: its notice stays.
    const out = mountWithStatus("unlocked");
    out.notify("Your account was deleted");
    out.status("no-account");
    expect(screen.queryByText("Your account was deleted")).not.toBeNull();
  });
});
