/** What the health view shows: issues per item, a score and counts. */

export const ISSUE_KINDS = [
  "weak",
  "reused",
  "insecure-url",
  "exposed",
  "breached",
  "twofa",
] as const;
export type IssueKind = (typeof ISSUE_KINDS)[number];

export interface Issue {
  kind: IssueKind;
  itemId: string;
  title: string;
  detail: string;
}

/** An issue found by a network check, titled from the item when the result is built. */
export interface Finding {
  kind: "exposed" | "breached";
  itemId: string;
  detail: string;
}

export interface HealthResult {
  /** 0 to 100 */
  score: number;
  issues: Issue[];
  counts: Record<IssueKind, number>;
  /** live items scored */
  checked: number;
}

/** Heading and advice per kind, as the health view shows them. */
export const ISSUE_TEXTS: Record<IssueKind, { title: string; advice: string }> = {
  weak: { title: "Weak passwords", advice: "Easy to guess. Generate a new one." },
  reused: { title: "Reused passwords", advice: "One breach unlocks every site that shares it." },
  "insecure-url": {
    title: "Unsecured websites",
    advice: "Saved with http:// — switch to https:// if the site supports it.",
  },
  exposed: {
    title: "Exposed passwords",
    advice:
      "These passwords appear in known data breaches, so attackers try them first. Change them.",
  },
  breached: {
    title: "Breached sites",
    advice: "The site reported a breach after you last set this password.",
  },
  twofa: {
    title: "Two-factor available",
    advice:
      "These sites offer one-time codes. Turn on two-factor sign-in there and save the setup key in Obelin.",
  },
};

/** The score's colour band: good from 90, fair from 60. */
export function scoreBand(score: number): "good" | "fair" | "poor" {
  return score >= 90 ? "good" : score >= 60 ? "fair" : "poor";
}
