#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace nuv::platform {
class Clock;
}

namespace nuv::ui {

// Transient messages (snack bars). One at a time: a new message replaces the
// one on screen.
class Messenger {
public:
    virtual ~Messenger() = default;
    virtual void showMessage(const QString& text) = 0;
};

// The snack-bar state that the window's SnackBarHost shows: the current text
// and whether it is visible. A message stays for four seconds unless a newer
// one replaces it (which starts its own four seconds).
class SnackBarMessenger : public QObject, public Messenger {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The messenger is made in C++.")
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    // Grows with every message, so a view can restart its animation when one
    // text follows itself.
    Q_PROPERTY(int serial READ serial NOTIFY changed)

public:
    static constexpr std::chrono::seconds kDuration{4};

    explicit SnackBarMessenger(platform::Clock& clock, QObject* parent = nullptr);

    void showMessage(const QString& text) override;
    Q_INVOKABLE void dismiss();

    const QString& text() const { return text_; }
    bool isVisible() const { return visible_; }
    int serial() const { return serial_; }

signals:
    void changed();

private:
    platform::Clock& clock_;
    QString text_;
    bool visible_ = false;
    int serial_ = 0;
};

}  // namespace nuv::ui
