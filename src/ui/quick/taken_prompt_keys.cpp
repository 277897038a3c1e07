/*
 * Swallows key events of one window through an event filter that is installed only while holding.
 * hold() starts it, and release() ends it from outside or from the filter itself, when a
 * deliberate act, a loss of focus or the key bound is met.
 */
#include "ui/quick/taken_prompt_keys.h"

#include <QEvent>
#include <QKeyEvent>

namespace nuv::ui {

namespace {

bool isModifier(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

}  // namespace

void TakenPromptKeys::hold(QQuickWindow* window) {
    if (window != window_) {
        // A second hold() on the same window only restarts the count; another window, or null,
        // first ends the old hold.
        release();
        if (!window) return;
        window_ = window;
        window->installEventFilter(this);
    }
    held_ = 0;
}

void TakenPromptKeys::release() {
    if (window_) window_->removeEventFilter(this);
    window_.clear();
    held_ = 0;
}

bool TakenPromptKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            release();
            return false;
        }
        if (isModifier(key->key())) return false;
        // Taken: an accepted override keeps the key from any shortcut
        // (Escape's going back), and the key itself reaches no item.
        event->accept();
        // Auto-repeats are swallowed but not counted. With a bound of 32, the 32nd press ends the
        // hold and is still swallowed itself.
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat() && ++held_ >= kMostKeys) release();
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::FocusOut:
        release();
        return false;
    default:
        return QObject::eventFilter(watched, event);
    }
}

}  // namespace nuv::ui
