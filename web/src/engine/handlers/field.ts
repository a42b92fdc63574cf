import { identityFieldValue, IDENTITY_KEYS } from "./identity-fields";
import { findLive, type LookupDeps } from "./lookup";

/** What these operations use of the engine. */
export type FieldDeps = LookupDeps;

const READABLE: readonly string[] = IDENTITY_KEYS;

/** One identity value for typing into another application. */
export async function fieldHandler(
  engine: FieldDeps,
  payload: unknown,
): Promise<{ value: string }> {
  const p = (typeof payload === "object" && payload !== null ? payload : {}) as Record<
    string,
    unknown
  >;
  const item = await findLive(engine, p.itemId);
  if (
    item.overview.category !== "identity" ||
    typeof p.key !== "string" ||
    !READABLE.includes(p.key)
  ) {
    throw new Error("That field can't be filled from here");
  }
  let value = identityFieldValue(item, p.key);
  if (p.oneLine === true) {
    value = value
      .split(/\r\n|\r|\n/)
      .map((line) => line.trim())
      .filter((line) => line !== "")
      .join(", ");
  }
  if (value === "") throw new Error("This identity has no value for that field");
  return { value };
}
