/*
 * Builds the messages and small flows that several wallet screens share, so that they word the
 * same situation alike. The text functions work only on their arguments and keep no state. The two
 * coroutines turn exceptions into text: one returns it for the caller to append, the other shows
 * it on the screen if that still exists.
 */
#include "ui/screens/screen_text.h"

#include "platform/clipboard.h"
#include "platform/debug_log.h"
#include "ui/screen_state.h"
#include "wallet/node_connection.h"

namespace nuv::ui::detail {

QCoro::Task<QString> recordSubmitted(QCoro::Task<> record, const char* logArea) {
    try {
        co_await std::move(record);
    } catch (const std::exception& e) {
        platform::debugLog(std::string(logArea) + "history write failed: " + logText(e));
        // The text starts with a line break because the caller appends it directly to its own
        // message; the empty string of the success case then leaves that message unchanged.
        co_return QStringLiteral("\nWarning: it could not be saved in the local activity history (") + causeText(e) +
            QStringLiteral(").");
    }
    co_return QString();
}

ConnectionLine connectionLine(const wallet::NuvWalletProvider& provider) {
    using wallet::WalletConnectionState;
    // An attempt passes through "disconnected" when it drops the old client:
    // while it runs, the line says that it is connecting.
    if (provider.connecting() && provider.state() == WalletConnectionState::disconnected) {
        return {QStringLiteral("Connecting..."), QStringLiteral("warning")};
    }
    // The third field is left out, and so false, in each state but connected; a slow connection
    // has the warning tone and still counts as connected.
    switch (provider.state()) {
        case WalletConnectionState::disconnected:
            return {QStringLiteral("Disconnected."), QStringLiteral("muted")};
        case WalletConnectionState::connecting:
            return {QStringLiteral("Connecting..."), QStringLiteral("warning")};
        case WalletConnectionState::connected:
            // A live submission keeps a slow node's connection: it is connected, and slow.
            if (const auto& slow = provider.slowNote()) {
                return {QStringLiteral("Connected to Nuv node. ") + QString::fromStdString(*slow),
                        QStringLiteral("warning"), true};
            }
            return {QStringLiteral("Connected to Nuv node."), QStringLiteral("success"), true};
        case WalletConnectionState::error:
            return {QStringLiteral("Connection error: ") + QString::fromStdString(provider.lastError().value_or("")),
                    QStringLiteral("danger")};
    }
    return {};
}

QString nuvtText(const wallet::Amount& amount) {
    return QString::fromStdString(wallet::formatNuv(amount)) + QStringLiteral(" NUVT");
}

std::optional<QString> insufficientBalanceMessage(const wallet::Amount& amount, const std::optional<wallet::Amount>& fee,
                                                  const wallet::Amount& free) {
    // Equality passes: with 11 free, an amount of 10 and a fee of 1 are accepted, while 10 free is
    // refused. Without a fee, 10 out of 10 passes.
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
        // The pointer is null once the screen is gone; the copy has still been attempted, only the
        // message is dropped.
        if (screen) screen->showMessage(errorText(e));
        co_return;
    }
    if (screen) screen->showMessage(done);
}

}  // namespace nuv::ui::detail
