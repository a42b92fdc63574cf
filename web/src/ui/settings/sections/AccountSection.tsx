/** A section of the settings screen, still to be filled in. */
export function AccountSection() {
  return null;
}
