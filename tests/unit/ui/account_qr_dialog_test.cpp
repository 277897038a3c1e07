// The address QR code: what libqrencode makes is drawn sharp (whole pixels
// per module, quiet zone) and an independent reader (zxing-cpp) gets back
// exactly the text; the dialog shows it and copies without closing.

#include "base/errors.h"
#include "platform/qr_code.h"
#include "support/fake_ui.h"
#include "support/run_task.h"
#include "support/wallet_context.h"
#include "ui/dialogs/account_qr_dialog.h"

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>
// ZXing defines FormatError as a macro, which would rename the wallet's own
// error type in the test files compiled after this one in a unity file.
#undef FormatError

#include <QByteArray>

#include <chrono>
#include <string>

namespace account_qr_dialog_test {

namespace {

using namespace std::chrono_literals;
using nuv::platform::encodeQrCode;
using nuv::platform::renderQrCode;

// Sends text through encodeQrCode and renderQrCode and hands the picture to a separate reader, so
// a mistake in drawing shows up as unreadable or different text. The dialog test joins the same
// path further on: it unpacks the image from the dialog's data URL and reads it with the same
// helper. Between them, one test compares each pixel with the module grid and another checks which
// inputs are refused. This address is the text most of the tests share.
const std::string kDevAddress = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";

ZXing::Result decode(const QImage& source) {
    // One byte per pixel, as the Lum format below expects. The view borrows these pixels, so the
    // converted image has to stay alive until the read is done.
    const QImage image = source.convertToFormat(QImage::Format_Grayscale8);
    // bytesPerLine: QImage rows are padded to 4 bytes.
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                                int(image.bytesPerLine()));
    ZXing::DecodeHints hints;
    // Limits the reader to QR codes, so a hit in another barcode format cannot pass.
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    return ZXing::ReadBarcode(view, hints);
}

// Gives a null image when the prefix or the PNG data is wrong; its size is 0 x 0, so the caller's
// size check fails.
QImage imageOfDataUrl(const QString& url) {
    const QString prefix = QStringLiteral("data:image/png;base64,");
    if (!url.startsWith(prefix)) return {};
    return QImage::fromData(QByteArray::fromBase64(url.mid(prefix.size()).toLatin1()), "PNG");
}

TEST(AccountQrCode, ReadsBackExactlyAndUsesTheSmallestVersionAtLevelL) {
    struct Case {
        std::string text;
        int version;  // byte capacity at level L: v1 17, v2 32, v3 53, v5 106
    };
    // 17 and 18 bytes sit on both sides of the version 1 limit. An address has 48 bytes, over the
    // 32 of version 2 and within the 53 of version 3.
    const Case cases[] = {{"a", 1},
                          {std::string(17, 'x'), 1},
                          {std::string(18, 'x'), 2},
                          {kDevAddress, 3},
                          {"5Cd88VtrvDL3992zocvnDxPmG4hztMt5k1hqzRKmyQsHVvfW", 3},
                          {std::string(100, 'z'), 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto code = encodeQrCode(c.text);
        EXPECT_EQ(code.version, c.version);
        // Version 3 gives 17 + 12 = 29 modules a side.
        EXPECT_EQ(code.width, 17 + 4 * c.version);
        const QImage image = renderQrCode(code, 220);
        // The picture keeps the requested size whatever the version; the module size adapts
        // instead.
        ASSERT_EQ(image.size(), QSize(220, 220));
        const ZXing::Result result = decode(image);
        ASSERT_TRUE(result.isValid());
        EXPECT_EQ(result.text(), c.text);
        EXPECT_EQ(result.ecLevel(), "L");
    }
}

TEST(AccountQrCode, EveryModuleIsAWholePixelBlockInsideAQuietZone) {
    const auto code = encodeQrCode(kDevAddress);
    const int side = 220;
    const QImage image = renderQrCode(code, side);
    // Integer division gives the largest whole module size that fits. With 29 modules and, say, a
    // quiet zone of 4, 220 / 37 gives 5 pixels.
    const int scale = side / (code.width + 2 * nuv::platform::kQrQuietZone);
    ASSERT_GE(scale, 1);
    const int offset = (side - code.width * scale) / 2;
    // Pixels left over from the division widen the margin and do not stretch the modules. In the
    // same example the offset is (220 - 145) / 2 = 37, above the required 20.
    EXPECT_GE(offset, nuv::platform::kQrQuietZone * scale);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int mx = (x - offset) / scale;
            const int my = (y - offset) / scale;
            // x and y are compared with the offset directly because division truncates towards
            // zero: one pixel left of the code, -1 / 5 would also give module 0.
            const bool inside = x >= offset && y >= offset && mx < code.width && my < code.width;
            // The short circuit keeps dark() from being asked about modules outside the code.
            const bool dark = inside && code.dark(mx, my);
            // An assertion, so the first wrong pixel ends the test rather than thousands of them
            // being reported.
            ASSERT_EQ(qGray(image.pixel(x, y)), dark ? 0 : 255) << x << "," << y;
        }
    }
}

TEST(AccountQrCode, RefusesTextItCannotEncodeWithoutRepeatingIt) {
    const std::string secretLooking = "bottom drive obey lake";
    // Empty, too long for a QR code, and text with an embedded NUL. The NUL is added as a
    // one-character string because appending a "\0" literal would add nothing.
    for (const std::string& text : {std::string(), std::string(3000, 'q'), secretLooking + std::string(1, '\0')}) {
        try {
            encodeQrCode(text);
            // Reached when nothing was thrown; it reports the size, not the text.
            ADD_FAILURE() << "encoded " << text.size() << " bytes";
        } catch (const nuv::ArgumentError& e) {
            EXPECT_EQ(std::string(e.what()).find("bottom"), std::string::npos) << e.what();
        }
    }
    // 29 modules plus the quiet zone on both sides need more than 36 pixels.
    EXPECT_THROW(renderQrCode(encodeQrCode(kDevAddress), 36), nuv::ArgumentError) << "fewer pixels than modules";
}

TEST(AccountQrDialog, ShowsTheAddressCodeAndCopiesOnTheCallersScreen) {
    nuv::test::UiHarness ui;
    nuv::test::WalletContext wallet;
    auto* owner = ui.show(std::make_unique<nuv::ui::ScreenState>(QStringLiteral("test/Owner.qml")));
    nuv::ui::showAccountQrDialog(*owner, wallet.context, QStringLiteral("Main"), QString::fromStdString(kDevAddress));
    auto* dialog = ui.topDialogAs<nuv::ui::AccountQrDialogState>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->name(), "Main");
    EXPECT_EQ(dialog->address().toStdString(), kDevAddress);
    EXPECT_TRUE(dialog->isDismissible());

    // What the page shows is the PNG of the data URL.
    const QImage shown = imageOfDataUrl(dialog->qrImageUrl());
    ASSERT_EQ(shown.size(), QSize(220, 220));
    const ZXing::Result result = decode(shown);
    ASSERT_TRUE(result.isValid());
    EXPECT_EQ(result.text(), kDevAddress) << "the bare SS58 text, no scheme";

    dialog->copyAddress();
    // Copying finishes on the event loop, so the result is visible after a spin.
    nuv::test::spinFor(10ms);
    EXPECT_EQ(wallet.clipboard.contents, QString::fromStdString(kDevAddress));
    EXPECT_EQ(ui.messenger.messages, QStringList{"Address copied: Main"});
    EXPECT_EQ(ui.topDialog(), dialog) << "the dialog stays open";

    // The second copy takes the failure path: the last message must be the error.
    wallet.clipboard.failWrites = true;
    dialog->copyAddress();
    nuv::test::spinFor(10ms);
    EXPECT_EQ(ui.messenger.messages.last(), "Bad state: The clipboard is not available.") << "no false success";

    dialog->done();
    nuv::test::spinFor(10ms);
    EXPECT_EQ(ui.topDialog(), nullptr);
}

}  // namespace

}  // namespace account_qr_dialog_test
