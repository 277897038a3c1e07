#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <deque>

namespace nuv::platform {
class Clock;
}

namespace nuv::ui {

// Transient messages (snack bars). One at a time: a new message replaces the
// one on screen, except one shown to last (a live transaction's outcome, told
// once): it keeps its time, and what comes meanwhile follows it.
class Messenger {
public:
    virtual ~Messenger() = default;
    virtual void showMessage(const QString& text) = 0;
    virtual void showLastingMessage(const QString& text) { showMessage(text); }
};

// The snack-bar state that the window's SnackBarHost shows: the current text
// and whether it is visible. A message stays for four seconds unless a newer
// one replaces it (which starts its own four seconds). A lasting message is
// replaced by nothing: a plain message that comes while it shows waits for its
// end (only the newest such one), and lasting ones wait in turn.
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
    void showLastingMessage(const QString& text) override;
    // The user closed it (or its time is up): the next waiting message shows.
    Q_INVOKABLE void dismiss();
    // The four seconds of the message with this serial are up.
    void expire(int serial);

    const QString& text() const { return text_; }
    bool isVisible() const { return visible_; }
    int serial() const { return serial_; }

signals:
    void changed();

private:
    struct Waiting {
        QString text;
        bool lasting;
    };
    void show(const QString& text, bool lasting);

    platform::Clock& clock_;
    QString text_;
    bool visible_ = false;
    bool lasting_ = false;
    int serial_ = 0;
    std::deque<Waiting> waiting_;
};

}  // namespace nuv::ui
