#pragma once

#include "ui/dialogs.h"

#include <QString>

namespace nuv::ui::detail {

// "Enter PIN": closes with the typed PIN (white space at both ends removed,
// also when empty) on OK, with nothing on Cancel or a tap outside.
class PinPromptDialog : public DialogState {
    Q_OBJECT
public:
    explicit PinPromptDialog(QObject* parent = nullptr);

    Q_INVOKABLE void submit(const QString& pin);
    Q_INVOKABLE void cancel() { close(); }
};

}  // namespace nuv::ui::detail
