/*
 * Drives the QML StackView by function name: push, replaceTop and replaceAll all go through
 * place(), which hands over the page URL and the screen object and gives the created page back to
 * the screen through attachView(). Without a stack, pop() does nothing.
 */
#include "ui/quick/quick_stack_view.h"

#include <QDebug>
#include <QMetaObject>

namespace nuv::ui {

void QuickStackView::place(const char* function, ScreenState& screen) {
    if (!stack_) {
        qWarning().noquote() << "Navigation stack is not attached; cannot show" << screen.page();
        return;
    }
    QVariant item;
    QMetaObject::invokeMethod(stack_, function, Q_RETURN_ARG(QVariant, item), Q_ARG(QVariant, screen.pageUrl()),
                              Q_ARG(QVariant, QVariant::fromValue<QObject*>(&screen)));
    // A failed invoke leaves item empty, so it ends in the same warning as a page that did not
    // load.
    auto* page = item.value<QObject*>();
    if (!page) {
        qWarning().noquote() << "Page failed to load:" << screen.pageUrl();
        return;
    }
    screen.attachView(page);
}

void QuickStackView::push(ScreenState& screen) { place("pushPage", screen); }

void QuickStackView::replaceTop(ScreenState& screen) { place("replacePage", screen); }

void QuickStackView::replaceAll(ScreenState& screen) { place("resetPages", screen); }

void QuickStackView::pop() {
    if (stack_) QMetaObject::invokeMethod(stack_, "popPage");
}

}  // namespace nuv::ui
