/*
 * Hands the typed PIN back as the dialog's result; no check of it is made here.
 */
#include "ui/dialogs/pin_prompt_dialog.h"

namespace nuv::ui::detail {

PinPromptDialog::PinPromptDialog(QObject* parent)
    : DialogState(QStringLiteral("qml/dialogs/PinPromptDialog.qml"), /*dismissible=*/true, parent) {}

void PinPromptDialog::submit(const QString& pin) { close(pin.trimmed()); }

}  // namespace nuv::ui::detail
