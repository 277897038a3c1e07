#pragma once

#include "ui/dialogs.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace nuv::platform {
class Clipboard;
}

namespace nuv::ui {

class AppContext;
class ScreenState;

// An account's address as a QR code (the bare SS58 text, error correction L,
// smallest version), with "Copy address" and "Done". The code is a PNG data
// URL the page shows pixel for pixel.
class AccountQrDialogState final : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialogs are made in C++.")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString address READ address CONSTANT)
    Q_PROPERTY(QString qrImageUrl READ qrImageUrl CONSTANT)
    Q_PROPERTY(int qrSide READ qrSide CONSTANT)

public:
    // Side of the drawn code in pixels.
    static constexpr int kQrSide = 220;

    // Messages go to `owner`, the screen that opened the dialog.
    AccountQrDialogState(ScreenState& owner, platform::Clipboard& clipboard, QString name, QString address,
                         QObject* parent = nullptr);

    const QString& name() const { return name_; }
    const QString& address() const { return address_; }
    // "data:image/png;base64,..." or empty when the address cannot be encoded.
    const QString& qrImageUrl() const { return qrImageUrl_; }
    int qrSide() const { return kQrSide; }
    // The drawn code (null when the address cannot be encoded).
    const QImage& qrImage() const { return qrImage_; }

    // Puts the address on the clipboard and says so on the owner's screen; the
    // dialog stays open.
    Q_INVOKABLE void copyAddress();
    Q_INVOKABLE void done() { close(); }

private:
    QPointer<ScreenState> owner_;
    platform::Clipboard& clipboard_;
    QString name_;
    QString address_;
    QImage qrImage_;
    QString qrImageUrl_;
};

// Opens the QR dialog over `owner`; completes when it closes.
QCoro::Task<> showAccountQrDialog(ScreenState& owner, AppContext& context, QString name, QString address);

// A PNG data URL of the image.
QString pngDataUrl(const QImage& image);

}  // namespace nuv::ui
