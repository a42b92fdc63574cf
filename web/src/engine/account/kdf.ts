import { ApiError, UNSAFE_SERVER_STATUS } from "../api/api-error";

export interface KdfParams {
  algo: string;
  iterations: number;
  /** base64url of 16 bytes */
  salt: string;
}

export const KDF_ALGO = "PBKDF2-HMAC-SHA256";
/** The count for every account this engine creates, and the least it accepts. */
export const KDF_ITERATIONS = 650000;
export const KDF_MAX_ITERATIONS = 10000000;

function acceptable(kdf: unknown): kdf is KdfParams {
  if (typeof kdf !== "object" || kdf === null) return false;
  const { algo, iterations, salt } = kdf as Record<string, unknown>;
  return (
    algo === KDF_ALGO &&
    typeof iterations === "number" &&
    Number.isInteger(iterations) &&
    iterations >= KDF_ITERATIONS &&
    iterations <= KDF_MAX_ITERATIONS &&
    typeof salt === "string" &&
    /^[A-Za-z0-9_-]{21}[AQgw]$/.test(salt)
  );
}

/** Refuses settings that would make the master password cheaper to guess. */
export function checkKdf(kdf: unknown): asserts kdf is KdfParams {
  if (!acceptable(kdf))
    throw new ApiError(UNSAFE_SERVER_STATUS, "The server sent unsafe key-derivation settings");
}

/** Guards the counts this engine derives new keys with. */
export function assertEngineIterations(iterations: number): void {
  if (
    !Number.isInteger(iterations) ||
    iterations < KDF_ITERATIONS ||
    iterations > KDF_MAX_ITERATIONS
  ) {
    throw new Error(
      `The iteration count must be between ${KDF_ITERATIONS} and ${KDF_MAX_ITERATIONS}`,
    );
  }
}
