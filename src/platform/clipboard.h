#pragma once

#include "platform/clock.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace nuv::platform {

// The system clipboard, as text. Asynchronous so that a platform whose
// clipboard answers later fits behind the same calls.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Puts the text on the clipboard; fails when there is no clipboard.
    virtual QCoro::Task<> setText(QString text) = 0;
    // The clipboard's text, or nothing when it holds no text.
    virtual QCoro::Task<std::optional<QString>> text() = 0;
};

// The clipboard of the running QGuiApplication.
class QtClipboard final : public Clipboard {
public:
    QCoro::Task<> setText(QString text) override;
    QCoro::Task<std::optional<QString>> text() override;
};

// How long sensitive text may stay on the clipboard.
inline constexpr std::chrono::seconds kSensitiveClipboardLifetime{60};

// Copies text that must not linger (a recovery phrase): the copy itself may
// fail and then throws; afterwards a one-shot timer of its own, one per copy,
// empties the clipboard when it still holds exactly this text. Failures of
// that wipe are ignored. Both services must outlive the 60 seconds (they are
// the program's single instances).
QCoro::Task<> copySensitiveTextWithAutoClear(Clipboard& clipboard, Clock& clock, QString text);

}  // namespace nuv::platform
