// @vitest-environment happy-dom
import { act, cleanup, render, screen } from "@testing-library/react";
import { useState, type ComponentType } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { deferredScreen } from "./deferred-screen";

afterEach(() => {
  cleanup();
});

/** A screen with its own state, so a remount would show. */
function Counter({ label }: { label: string }) {
  const [count, setCount] = useState(0);
  return (
    <button
      onClick={() => {
        setCount(count + 1);
      }}
    >
      {label} {count}
    </button>
  );
}

function controlledLoad() {
  let calls = 0;
  let settle: {
    resolve: (c: ComponentType<{ label: string }>) => void;
    reject: (e: Error) => void;
  };
  const load = () => {
    calls += 1;
    return new Promise<ComponentType<{ label: string }>>((resolve, reject) => {
      settle = { resolve, reject };
    });
  };
  return {
    load,
    calls: () => calls,
    resolve: () => {
      settle.resolve(Counter);
    },
    reject: () => {
      settle.reject(new Error("offline"));
    },
  };
}

describe("deferredScreen", () => {
  it("renders at once, without its fallback, once preloaded", async () => {
    const code = controlledLoad();
    const deferred = deferredScreen(code.load, <p>waiting</p>);
    const preloaded = deferred.preload();
    void deferred.preload();
    code.resolve();
    await preloaded;
    render(<deferred.Screen label="vault" />);
    expect(screen.getByRole("button").textContent).toBe("vault 0");
    expect(screen.queryByText("waiting")).toBeNull();
    expect(code.calls()).toBe(1);
  });

  it("shows the fallback until the code arrives, then keeps the same screen", async () => {
    const code = controlledLoad();
    const deferred = deferredScreen(code.load, <p>waiting</p>);
    const { rerender } = render(<deferred.Screen label="vault" />);
    expect(screen.getByText("waiting")).toBeTruthy();
    await act(async () => {
      code.resolve();
      await deferred.preload();
    });
    act(() => {
      screen.getByRole("button").click();
    });
    // A render after the code is in must not swap the component and lose its state.
    rerender(<deferred.Screen label="vault" />);
    expect(screen.getByRole("button").textContent).toBe("vault 1");
  });

  it("tries the fetch again after a failure", async () => {
    const code = controlledLoad();
    const deferred = deferredScreen(code.load, <p>waiting</p>);
    const first = deferred.preload();
    code.reject();
    await expect(first).rejects.toThrow("offline");
    const second = deferred.preload();
    code.resolve();
    await second;
    expect(code.calls()).toBe(2);
    render(<deferred.Screen label="vault" />);
    expect(screen.getByRole("button").textContent).toBe("vault 0");
  });
});
