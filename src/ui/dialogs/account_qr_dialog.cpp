/*
 * Draws an address as a QR code once, in the dialog's constructor, and hands it to the page as a
 * PNG data URL, so the page needs no image provider.
 */
#include "ui/dialogs/account_qr_dialog.h"

#include "base/errors.h"
#include "platform/clipboard.h"
#include "platform/debug_log.h"
#include "platform/qr_code.h"
#include "ui/app_context.h"
#include "ui/screen_state.h"
#include "ui/screens/screen_text.h"

#include <QBuffer>
#include <QByteArray>

#include <memory>
#include <utility>

namespace nuv::ui {

QString pngDataUrl(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A null image cannot be saved, so it gives an empty URL rather than a prefix with no data
    // behind it.
    if (!image.save(&buffer, "PNG")) return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

AccountQrDialogState::AccountQrDialogState(ScreenState& owner, platform::Clipboard& clipboard, QString name,
                                           QString address, QObject* parent)
    : DialogState(QStringLiteral("qml/dialogs/AccountQrDialog.qml"), /*dismissible=*/true, parent),
      owner_(&owner),
      clipboard_(clipboard),
      name_(std::move(name)),
      address_(std::move(address)) {
    try {
        // Reads the member because the parameter has already been moved from; if encoding or
        // drawing throws, both the image and its URL stay empty.
        qrImage_ = platform::renderQrCode(platform::encodeQrCode(address_.toStdString()), kQrSide);
        qrImageUrl_ = pngDataUrl(qrImage_);
    } catch (const std::exception& e) {
        // The address stays readable and copyable below the empty box.
        platform::debugLog(std::string("Address QR code unavailable: ") + logText(e));
    }
}

void AccountQrDialogState::copyAddress() {
    detail::copyAddressFlow(owner_, clipboard_, address_, QStringLiteral("Address copied: ") + name_);
}

QCoro::Task<> showAccountQrDialog(ScreenState& owner, AppContext& context, QString name, QString address) {
    // The dialog's result is dropped, so "Done" and a tap outside look the same to the caller.
    co_await owner.openDialog(
        std::make_unique<AccountQrDialogState>(owner, context.clipboard, std::move(name), std::move(address)));
}

}  // namespace nuv::ui
