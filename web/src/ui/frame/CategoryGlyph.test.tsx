// @vitest-environment happy-dom
import { cleanup, render } from "@testing-library/react";
import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { afterEach, describe, expect, it } from "vitest";
import { categoryIcon } from "./category-icons";
import { CategoryGlyph } from "./CategoryGlyph";

afterEach(cleanup);

const drawnByReact = (category: string) =>
  renderToStaticMarkup(createElement(categoryIcon(category), { size: 20 }));

const glyphs = (categories: string[]) =>
  categories.map((c, i) => <CategoryGlyph key={`${String(i)}:${c}`} category={c} />);

describe("CategoryGlyph", () => {
  it("draws every category as React would, whether drawn or copied", () => {
    // The first page draws every icon; the second is all copies of what the first drew.
    const categories = ["login", "card", "login", "no such category", "sshKey", "card", "note"];
    for (let page = 0; page < 2; page++) {
      const { container, unmount } = render(<>{glyphs(categories)}</>);
      const icons = [...container.querySelectorAll(".item-row-icon")];
      expect(icons.map((el) => el.innerHTML)).toEqual(categories.map(drawnByReact));
      unmount();
    }
  });

  it("keeps its own copy, not one shared with other rows", () => {
    const { container } = render(<>{glyphs(["note", "note", "note"])}</>);
    const svgs = [...container.querySelectorAll("svg")];
    expect(svgs).toHaveLength(3);
    expect(new Set(svgs).size).toBe(3);
  });
});
