#pragma once

#include "ui/navigator.h"

#include <QPointer>
#include <QQuickItem>

namespace nuv::ui {

// The navigator's view over NuvStackView.qml, the window's one StackView. The
// StackView makes each page from the screen's QML file with the screen as
// its `screen` property, and destroys it when it leaves (after its
// transition); the screen object outlives its page.
class QuickStackView final : public NavigatorView {
public:
    QuickStackView() = default;
    explicit QuickStackView(QQuickItem* stack) : stack_(stack) {}
    void setStack(QQuickItem* stack) { stack_ = stack; }
    QQuickItem* stack() const { return stack_; }

    void push(ScreenState& screen) override;
    void pop() override;
    void replaceTop(ScreenState& screen) override;
    void replaceAll(ScreenState& screen) override;

private:
    void place(const char* function, ScreenState& screen);
    QPointer<QQuickItem> stack_;
};

}  // namespace nuv::ui
