import { Trash2 } from "lucide-react";
import { useEffect, useId, useRef } from "react";
import { Button } from "../components";
import { ExportCard } from "./ExportCard";
import { ImportCard } from "./ImportCard";
import { useOpenTrash } from "./open-trash";
import "./import-export.css";

/** Settings' "Import & export"; `focus` (from the empty list's "Import passwords") brings its file field up. */
export function ImportExportPanel({ focus }: { focus: boolean }) {
  const headingId = useId();
  const sectionRef = useRef<HTMLElement>(null);
  const fileRef = useRef<HTMLInputElement>(null);
  const openTrash = useOpenTrash();

  useEffect(() => {
    if (!focus) return;
    sectionRef.current?.scrollIntoView({ block: "start" });
    fileRef.current?.focus({ preventScroll: true });
  }, [focus]);

  return (
    <section ref={sectionRef} className="settings-section ie-section" aria-labelledby={headingId}>
      <h2 id={headingId}>Import &amp; export</h2>
      <ExportCard />
      <ImportCard fileRef={fileRef} />
      {openTrash !== null && (
        <div className="ie-actions">
          <Button variant="secondary" icon={Trash2} onPress={openTrash}>
            Open Trash
          </Button>
        </div>
      )}
    </section>
  );
}
