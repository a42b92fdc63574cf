import type { Details, Overview } from "../records/types";

/** An item as an importer produces it, before it has a vault or an id. */
export interface ImportedItem {
  overview: Overview;
  details: Details;
}
