// @vitest-environment happy-dom
import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { resolveTheme, shareThemeSetting, useSharedThemeSetting, useTheme } from "./theme";

afterEach(() => {
  cleanup();
  localStorage.clear();
});

describe("the theme Quick Access takes from the vault window", () => {
  it("starts from what was shared before it opened, and follows each change", async () => {
    shareThemeSetting("dark");
    const { result } = renderHook(() => {
      const setting = useSharedThemeSetting();
      useTheme(setting);
      return setting;
    });
    expect(result.current).toBe("dark");
    expect(document.documentElement.dataset.theme).toBe("dark");

    act(() => {
      shareThemeSetting("light");
    });
    await waitFor(() => {
      expect(document.documentElement.dataset.theme).toBe("light");
    });
  });

  it("follows the device until the vault window has said anything", () => {
    const { result } = renderHook(() => useSharedThemeSetting());
    expect(result.current).toBe("system");
    expect(resolveTheme(result.current, true)).toBe("dark");
  });
});
