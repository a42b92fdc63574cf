// @vitest-environment happy-dom
// The vault window tells the desktop program once, when its first real screen is up.
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { App } from "../src/ui/App";
import { testDevice } from "./support/engines";

afterEach(() => {
  cleanup();
});

it("reports the first screen once, after the busy screen has gone", async () => {
  const { engine } = testDevice();
  const onFirstScreen = vi.fn();
  render(<App engine={engine} onFirstScreen={onFirstScreen} />);
  expect(screen.getByRole("status", { name: "Opening Obelin" })).toBeTruthy();
  expect(onFirstScreen).not.toHaveBeenCalled();
  await waitFor(() => {
    expect(onFirstScreen).toHaveBeenCalledTimes(1);
  });
  expect(screen.queryByRole("status", { name: "Opening Obelin" })).toBeNull();
  await new Promise((r) => setTimeout(r, 600));
  expect(onFirstScreen).toHaveBeenCalledTimes(1);
});
