import { SharingPanel } from "../../sharing/SharingPanel";

/** "Sharing": the user's fingerprint, invitations to accept or decline, and share links. */
export function SharingSection() {
  return <SharingPanel />;
}
