/*
 * Holds the page that opens a shared item in the browser, as four constants served by the share
 * routes. The HTML loads the style and the script from /s; the script takes token and key from the
 * URL fragment, posts only the token to /v1/shares/view and decrypts the answer locally with the
 * key. The parts depend on each other: the script looks up element ids from the HTML, and the
 * policy decides what the page may load.
 */
#include "http/share_page.h"

namespace obelin::server {

// Everything is denied unless listed: scripts, styles and fetches may come from this origin alone.
// Inline script and style are blocked as well, which is why both are separate files; images or
// fonts would need a new entry here.
const std::string_view kSharePagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The script finds status, item, title, category, url, fields and shared by id, so renaming one
// here breaks it there. The script tag comes last in the body because the code runs at once and
// needs those elements to exist. The article stays hidden until the item has been decrypted.
const std::string_view kSharePageHtml = R"html(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="referrer" content="no-referrer">
<title>Shared item · Obelin</title>
<link rel="stylesheet" href="/s/viewer.css">
</head>
<body>
<main>
<p class="brand">Obelin</p>
<p id="status" role="status">Opening the shared item…</p>
<article id="item" hidden>
<h1 id="title"></h1>
<p id="category" class="muted"></p>
<p id="url"></p>
<dl id="fields"></dl>
<p id="shared" class="muted"></p>
</article>
<p class="muted small">This page opened the item in your browser. The link's key never reached the server.</p>
</main>
<script src="/s/viewer.js"></script>
</body>
</html>
)html";

// The fragment splits at its last dot: "abc.KEY" gives token "abc", and a missing dot or empty
// token is refused. The key must decode to 32 bytes; its 43 base64url digits get one "=" to reach
// a multiple of four. An envelope is a version byte of 1, a 12-byte IV, then ciphertext with a
// 16-byte tag, hence the minimum of 29. The share id is authenticated too, so data sealed for
// another share fails to open. Values are written through textContent, so markup in an item shows
// as plain text.
const std::string_view kSharePageScript = R"js("use strict";
(function () {
  const status = document.getElementById("status");
  const show = (text) => { status.textContent = text; };

  function fromBase64url(text) {
    let s = text.replace(/-/g, "+").replace(/_/g, "/");
    while (s.length % 4) s += "=";
    const bin = atob(s);
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  }

  function field(list, entry) {
    const dt = document.createElement("dt");
    dt.textContent = String(entry.label || "Field");
    const dd = document.createElement("dd");
    const value = document.createElement("span");
    const text = String(entry.value || "");
    value.textContent = entry.concealed ? "••••••••" : text;
    dd.appendChild(value);
    if (entry.concealed) {
      const reveal = document.createElement("button");
      reveal.type = "button";
      reveal.textContent = "Show";
      reveal.addEventListener("click", () => {
        const hidden = reveal.textContent === "Show";
        value.textContent = hidden ? text : "••••••••";
        reveal.textContent = hidden ? "Hide" : "Show";
      });
      dd.appendChild(reveal);
    }
    const copy = document.createElement("button");
    copy.type = "button";
    copy.textContent = "Copy";
    copy.addEventListener("click", () => {
      navigator.clipboard.writeText(text).then(() => { copy.textContent = "Copied"; },
                                               () => { copy.textContent = "Couldn't copy"; });
    });
    dd.appendChild(copy);
    list.appendChild(dt);
    list.appendChild(dd);
  }

  function render(doc) {
    document.getElementById("title").textContent = String(doc.title || "Untitled");
    document.getElementById("category").textContent = String(doc.category || "");
    if (typeof doc.url === "string" && doc.url) document.getElementById("url").textContent = doc.url;
    const list = document.getElementById("fields");
    for (const entry of Array.isArray(doc.fields) ? doc.fields : []) {
      if (entry && typeof entry === "object") field(list, entry);
    }
    if (doc.sharedAt) {
      document.getElementById("shared").textContent = "Shared " + new Date(doc.sharedAt).toLocaleString();
    }
    document.getElementById("item").hidden = false;
    status.hidden = true;
  }

  async function open() {
    const fragment = location.hash.slice(1);
    // Keep the key out of the history and out of anything copied from the address bar.
    history.replaceState(null, "", location.pathname);
    const dot = fragment.lastIndexOf(".");
    if (dot <= 0) return show("This link is incomplete. Ask for the whole link again.");
    const token = fragment.slice(0, dot);
    let key;
    try {
      key = fromBase64url(fragment.slice(dot + 1));
    } catch (e) {
      return show("This link is incomplete. Ask for the whole link again.");
    }
    if (key.length !== 32) return show("This link is incomplete. Ask for the whole link again.");
    let response;
    try {
      response = await fetch("/v1/shares/view", {
        method: "POST", headers: { "content-type": "application/json" },
        body: JSON.stringify({ token }), cache: "no-store", credentials: "omit",
      });
    } catch (e) {
      return show("Couldn't reach the server. Check your connection and reload.");
    }
    const body = await response.json().catch(() => ({}));
    if (!response.ok) return show(typeof body.error === "string" ? body.error : "This link can't be opened.");
    try {
      const envelope = fromBase64url(body.ciphertext);
      if (envelope.length < 29 || envelope[0] !== 1) throw new Error("format");
      const cryptoKey = await crypto.subtle.importKey("raw", key, "AES-GCM", false, ["decrypt"]);
      const plain = await crypto.subtle.decrypt(
        { name: "AES-GCM", iv: envelope.slice(1, 13),
          additionalData: new TextEncoder().encode("obelin/share/v1|" + body.id), tagLength: 128 },
        cryptoKey, envelope.slice(13));
      const doc = JSON.parse(new TextDecoder().decode(plain));
      if (!doc || doc.v !== 1) throw new Error("version");
      render(doc);
    } catch (e) {
      show("This link's key doesn't open the shared item. Ask for the link again.");
    }
  }
  open();
})();
)js";

// The script appends a dt and a dd for each field, which the two-column grid lays out as one row.
// Long values without spaces, such as passwords, may break anywhere. Avoid a display rule on
// article or p: it would override the hidden attribute the script relies on.
const std::string_view kSharePageStyle = R"css(
body { font-family: system-ui, sans-serif; margin: 0; background: #f5f5f7; color: #1d1d1f; }
main { max-width: 40rem; margin: 2rem auto; background: #fff; border-radius: 12px; padding: 1.5rem 2rem; box-shadow: 0 1px 4px rgba(0,0,0,.08); }
.brand { font-weight: 600; letter-spacing: .02em; }
.muted { color: #6e6e73; }
.small { font-size: .85rem; }
dl { display: grid; grid-template-columns: max-content 1fr; gap: .5rem 1rem; }
dt { font-weight: 600; }
dd { margin: 0; word-break: break-all; }
button { margin-left: .5rem; font-size: .8rem; }
)css";

}  // namespace obelin::server
