import { setItemExtensions } from "../items/item-extensions";
import type { EngineWithFiles } from "../vault/engine-api";
import { AttachmentsEditor } from "./AttachmentsEditor";
import { AttachmentsView } from "./AttachmentsView";
import { provideFiles } from "./files-context";

/** Joins attachments to the item screens and hands the screens the engine's file calls. */
export function registerFiles(withFiles: EngineWithFiles): void {
  provideFiles(withFiles);
  setItemExtensions({ AttachmentsView, AttachmentsEditor });
}
