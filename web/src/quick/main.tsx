import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { QuickApp } from "./QuickApp";

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <QuickApp />
    </StrictMode>,
  );
}
