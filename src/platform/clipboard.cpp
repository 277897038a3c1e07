/*
 * Reads and writes the system clipboard through Qt, and copies sensitive text with a delayed wipe.
 * The wipe uses only the Clipboard and Clock interfaces, so it works with any implementation of
 * them.
 */
#include "platform/clipboard.h"

#include "base/errors.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace nuv::platform {

namespace {

QClipboard& systemClipboard() {
    // The cast yields null when there is no application or it has no GUI, and both end in the
    // StateError below.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QClipboard* clipboard = app ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard) throw StateError("The clipboard is not available.");
    return *clipboard;
}

// Detached: runs on after the copy has returned to the caller.
QCoro::Task<> wipeLater(Clipboard& clipboard, Clock& clock, QString text) {
    co_await clock.sleep(kSensitiveClipboardLifetime);
    try {
        const std::optional<QString> current = co_await clipboard.text();
        // Anything copied in the meantime differs from text and is left alone.
        if (current && *current == text) co_await clipboard.setText(QString());
    } catch (...) {
        // The wipe is best effort: the text may stay on the clipboard.
    }
    text.fill(QChar(0));
}

}  // namespace

QCoro::Task<> QtClipboard::setText(QString text) {
    systemClipboard().setText(text);
    co_return;
}

QCoro::Task<std::optional<QString>> QtClipboard::text() {
    const QMimeData* data = systemClipboard().mimeData();
    if (!data || !data->hasText()) co_return std::nullopt;
    co_return std::optional<QString>(data->text());
}

QCoro::Task<> copySensitiveTextWithAutoClear(Clipboard& clipboard, Clock& clock, QString text) {
    // Awaited first: if the copy throws, no wipe is started.
    co_await clipboard.setText(text);
    wipeLater(clipboard, clock, std::move(text));
}

}  // namespace nuv::platform
