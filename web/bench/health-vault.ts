/** A vault shaped like a real one, shared by the Node and WebKitGTK health benchmarks. */
import { healthItem } from "../src/engine/testing/health-items";

export const ITEMS = 10000;

// Mostly logins with generated passwords, some reused, some weak, some on http, many on sites
// that offer one-time codes.
const sites = [
  "github.com",
  "accounts.google.com",
  "shop.example.com",
  "www.amazon.com",
  "intranet.example.org",
  "10.0.0.1",
];
export const vault = Array.from({ length: ITEMS }, (_, i) =>
  healthItem({
    title: `Account ${i}`,
    password:
      i % 10 === 0 ? "summer2024" : i % 7 === 0 ? `shared-${i % 50}` : `Gx7#p${i}!vQz9@Lm4$Rt8w`,
    urls: [`${i % 13 === 0 ? "http" : "https"}://${sites[i % sites.length] ?? ""}/${i}`],
    ...(i % 4 === 0 ? { totp: "JBSWY3DPEHPK3PXP" } : {}),
    ...(i % 50 === 0 ? { trashed: true } : {}),
  }),
);
