import { setItemExtensions } from "../items/item-extensions";
import { SharePanel } from "./SharePanel";

// The item view shows "Share…" once a panel is registered.
setItemExtensions({ SharePanel });
