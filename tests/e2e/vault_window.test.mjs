// The vault window in the real program: a device-only account made through the screens
// keeps its login through locking, quitting and starting again.

import { after, before, describe, it } from "node:test";
import { Desktop, waitFor } from "./lib/desktop.mjs";

const PASSWORD = "correct horse battery staple";

// Drives the page the way a person does, through labels and button texts.
const UI = `
  const byText = (selector, text) => [...document.querySelectorAll(selector)].find((el) => el.textContent.trim() === text);
  const field = (label) => { const l = byText("label", label); return l && document.getElementById(l.htmlFor); };
  const type = (label, value) => {
    const input = field(label);
    if (!input) throw new Error("no field " + label);
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const press = (text) => {
    const button = byText("button", text) ?? document.querySelector(\`button[aria-label="\${text}"]\`);
    if (!button) throw new Error("no button " + text);
    if (button.disabled) throw new Error("button " + text + " is disabled");
    button.click();
  };
  const tick = (text) => {
    const label = [...document.querySelectorAll("label")].find((l) => l.textContent.includes(text));
    if (!label) throw new Error("no choice " + text);
    label.querySelector("input").click();
  };
  const heading = () => document.querySelector("h1")?.textContent ?? "";
  const rows = () => [...document.querySelectorAll("[role=option] .item-row-title-text")].map((el) => el.textContent);
`;

async function ui(desktop, body) {
  const result = await desktop.in("main", UI + body);
  if (!result.ok) throw new Error(result.error);
  return result.value;
}

const seeHeading = (desktop, text) => waitFor(async () => (await ui(desktop, "return heading();")) === text, `the heading ${text}`, 30000);
const seeRows = (desktop, titles) =>
  waitFor(async () => JSON.stringify(await ui(desktop, "return rows();")) === JSON.stringify(titles), `the rows ${titles.join(", ")}`, 30000);

async function unlock(desktop) {
  await seeHeading(desktop, "Unlock Obelin");
  await ui(desktop, `type("Master password", ${JSON.stringify(PASSWORD)}); press("Unlock");`);
}

describe("vault window", () => {
  let desktop;

  before(async () => {
    desktop = await Desktop.start();
  });

  after(async () => {
    await desktop?.cleanup();
  });

  it("creates a device-only account, and its login survives lock, quit and restart", async () => {
    await seeHeading(desktop, "Obelin");
    await ui(desktop, `press("Create an account");`);
    await seeHeading(desktop, "Create your account");
    await ui(
      desktop,
      `type("Email", "device@example.com");
       type("Master password", ${JSON.stringify(PASSWORD)});
       type("Confirm master password", ${JSON.stringify(PASSWORD)});
       tick("Keep my vault on this device");
       tick("I understand nobody");
       tick("I am at least 18");`,
    );
    await ui(desktop, `press("Create account");`);
    await seeHeading(desktop, "Save your Secret Key");
    await ui(desktop, `tick("I've saved my Secret Key"); press("Continue");`);
    await seeHeading(desktop, "Add a recovery code");
    await ui(desktop, `press("Skip for now");`);
    await waitFor(async () => ui(desktop, `return document.body.textContent.includes("Your vault is empty");`), "the empty vault", 30000);

    // Saving goes through the engine; the editor's own test drives its form.
    const vault = await desktop.automation("defaultVault");
    await desktop.automation("saveItem", {
      vaultId: vault.id,
      overview: { category: "login", title: "Router admin", urls: ["https://192.168.1.1"] },
      details: { fields: { username: "admin", password: "s3cret-router" } },
    });
    await seeRows(desktop, ["Router admin"]);

    await ui(desktop, `press("Lock");`);
    await unlock(desktop);
    await seeRows(desktop, ["Router admin"]);

    await desktop.stop();
    await desktop.launch();
    await unlock(desktop);
    await seeRows(desktop, ["Router admin"]);
  });
});
