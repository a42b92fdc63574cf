import { describe, expect, it } from "vitest";
import { fromBase64Url, fromUtf8 } from "../src/engine/crypto/encoding";
import { openSymmetric } from "../src/engine/crypto/envelope";
import { purgeItem, saveItem } from "../src/engine/items/item-ops";
import { defaultVault } from "../src/engine/items/vault-ops";
import { sharingLabels } from "../src/sharing/labels";
import {
  createShareLink,
  listShareLinks,
  revokeShareLink,
  shareUseText,
  type ShareDocument,
} from "../src/sharing/share-links";
import * as texts from "../src/sharing/texts";
import { sharingAccount } from "./support/sharing-accounts";
import { haveServer, useTestServer } from "./support/test-server";

/** What the share page does: fetch by token, open with the fragment's key. */
async function openLink(url: string): Promise<{ status: number; doc?: ShareDocument }> {
  const link = new URL(url);
  const [token, key] = link.hash.slice(1).split(".");
  const answer = await fetch(new URL("/v1/shares/view", link.origin), {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ token }),
  });
  if (!answer.ok) return { status: answer.status };
  const body = (await answer.json()) as { id: string; ciphertext: string };
  const plain = await openSymmetric(
    fromBase64Url(key ?? ""),
    fromBase64Url(body.ciphertext),
    sharingLabels.share(body.id),
  );
  return { status: answer.status, doc: JSON.parse(fromUtf8(plain)) as ShareDocument };
}

describe.runIf(haveServer)("item share links against the real server", () => {
  const server = useTestServer();

  it("a link opens with its key within its view limit and is refused after; the key never reaches the server", async () => {
    const a = await sharingAccount(server().url);
    const vault = await defaultVault(a.engine);
    const item = await saveItem(a.engine, {
      vaultId: vault?.id ?? "",
      overview: { category: "login", title: "Bank", urls: ["", "https://bank.example"] },
      details: {
        fields: {
          username: "me",
          password: "s3cret",
          totp: "JBSWY3DPEHPK3PXP",
          recoveryCodes: "r1 r2",
          automationNotes: "agent",
        },
        custom: [
          { label: "", value: "plain", concealed: false },
          {
            label: "2FA link",
            value: "otpauth://totp/Bank?secret=JBSWY3DPEHPK3PXP",
            concealed: false,
          },
          { label: "Backup", value: "jbsw y3dp-ehpk 3pxp", concealed: false },
        ],
      },
    });
    await a.engine.sync();
    const created = await createShareLink(a.host, item.id, { expiresIn: 3600, maxViews: 2 });
    expect(created.url.startsWith(`${server().url}/s/#`)).toBe(true);
    const key = created.url.split(".").pop() ?? "";

    const first = await openLink(created.url);
    expect(first.status).toBe(200);
    expect(first.doc).toMatchObject({
      v: 1,
      title: "Bank",
      category: "Login",
      url: "https://bank.example",
    });
    expect(first.doc?.fields).toEqual([
      { label: "Username", value: "me", concealed: false, kind: "text" },
      { label: "Password", value: "s3cret", concealed: true, kind: "concealed" },
      { label: "Field", value: "plain", concealed: false },
    ]);
    expect((await openLink(created.url)).status).toBe(200);
    expect((await openLink(created.url)).status).toBe(410);

    const sent = JSON.stringify(a.requests);
    expect(sent).not.toContain(key);
    expect(sent).not.toContain("s3cret");
    const [listed] = await listShareLinks(a.host, item.id);
    expect(listed).toMatchObject({
      id: created.id,
      itemTitle: "Bank",
      maxViews: 2,
      views: 2,
      active: false,
    });
    expect(shareUseText(2, 2)).toBe("2 of 2 views used");
    expect(shareUseText(1, null)).toBe("1 view");

    const withCodes = await createShareLink(a.host, item.id, { includeTotp: true, maxViews: null });
    const doc = (await openLink(withCodes.url)).doc;
    expect(doc?.fields.filter((f) => f.concealed).map((f) => f.label)).toEqual([
      "Password",
      "One-time code",
      "2FA link",
      "Backup",
    ]);
    await revokeShareLink(a.host, withCodes.id);
    expect((await openLink(withCodes.url)).status).toBe(404);

    await purgeItem(a.engine, item.id);
    await a.engine.sync();
    expect((await listShareLinks(a.host)).map((s) => s.itemTitle)).toEqual([texts.DELETED_ITEM]);
    await expect(createShareLink(a.host, item.id)).rejects.toThrow(texts.ITEM_UNAVAILABLE);
  });
});
