import type { ReactNode } from "react";
import { Dialog, Heading, Modal, ModalOverlay } from "react-aria-components";

export interface RequestModalProps {
  title: string;
  /** Escape denies; a click beside the dialog does nothing, so no stray click answers. */
  onEscape: () => void;
  children: ReactNode;
  footer: ReactNode;
}

export function RequestModal({ title, onEscape, children, footer }: RequestModalProps) {
  return (
    <ModalOverlay
      className="modal-overlay agent-request-overlay"
      isOpen
      isDismissable={false}
      onOpenChange={(open) => {
        if (!open) onEscape();
      }}
    >
      <Modal className="modal modal-md">
        <Dialog className="dialog" role="alertdialog">
          <Heading slot="title" className="dialog-title">
            {title}
          </Heading>
          <div className="dialog-body">{children}</div>
          <div className="dialog-footer agent-request-footer">{footer}</div>
        </Dialog>
      </Modal>
    </ModalOverlay>
  );
}
