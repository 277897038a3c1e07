#include "ui/screens/screen_text.h"

#include "platform/clipboard.h"
#include "platform/debug_log.h"
#include "ui/screen_state.h"

namespace nuv::ui::detail {

QCoro::Task<QString> recordSubmitted(QCoro::Task<> record, const char* logArea) {
    try {
        co_await std::move(record);
    } catch (const std::exception& e) {
        platform::debugLog(std::string(logArea) + "history write failed: " + logText(e));
        co_return QStringLiteral("\nWarning: it could not be saved in the local activity history (") + causeText(e) +
            QStringLiteral(").");
    }
    co_return QString();
}

QString nuvtText(const wallet::Amount& amount) {
    return QString::fromStdString(wallet::formatNuv(amount)) + QStringLiteral(" NUVT");
}

std::optional<QString> insufficientBalanceMessage(const wallet::Amount& amount, const std::optional<wallet::Amount>& fee,
                                                  const wallet::Amount& free) {
    if (amount + fee.value_or(wallet::Amount(0)) <= free) return std::nullopt;
    return QStringLiteral("Insufficient balance: ") + nuvtText(amount) +
           (fee ? QStringLiteral(" plus an estimated fee of ") + nuvtText(*fee) : QString()) +
           QStringLiteral(" is more than the free balance of ") + nuvtText(free) + QStringLiteral(". Nothing was signed.");
}

QCoro::Task<> copyAddressFlow(QPointer<ScreenState> screen, platform::Clipboard& clipboard, QString address,
                              QString done) {
    try {
        co_await clipboard.setText(address);
    } catch (const std::exception& e) {
        if (screen) screen->showMessage(errorText(e));
        co_return;
    }
    if (screen) screen->showMessage(done);
}

}  // namespace nuv::ui::detail
