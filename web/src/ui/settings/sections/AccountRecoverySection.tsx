/** A section of the settings screen, still to be filled in. */
export function AccountRecoverySection() {
  return null;
}
