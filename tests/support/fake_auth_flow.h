#pragma once
// A scripted authentication flow for screen tests: answers from a queue (or a
// default), records every reason asked for.

#include "ui/app_context.h"

#include <QStringList>

#include <deque>
#include <functional>

namespace nuv::test {

class FakeAuthFlow : public ui::AuthFlow {
public:
    // The next answers of authenticateWalletForSensitiveAction, in order;
    // when empty, `defaultResult` answers.
    std::deque<ui::AuthResult> results;
    ui::AuthResult defaultResult{true, std::string("123456")};
    QStringList reasons;

    ui::DeviceAuthStatus deviceStatus;
    bool deviceAnswer = false;
    bool biometricEnabled = true;
    std::vector<bool> biometricWrites;
    std::deque<bool> changePinResults;
    int changePinDialogs = 0;
    // Prompts the asking side dismissed while they were open.
    int dismissedPrompts = 0;

    // Awaited before each answer: the prompt stays open meanwhile.
    std::function<QCoro::Task<>(QString reason)> beforeAnswer;

    QCoro::Task<ui::AuthResult> authenticateWalletForSensitiveAction(
        ui::ScreenState&, QString reason, std::shared_ptr<platform::PromptDismissal> dismissal = {}) override {
        // Dismissed before it was asked: nothing opens.
        if (dismissal && dismissal->dismissed()) co_return ui::AuthResult{};
        reasons.append(reason);
        if (beforeAnswer) {
            // A copy runs: a hook may replace itself while it waits.
            const auto hook = beforeAnswer;
            auto waiting = hook(reason);
            co_await std::move(waiting);
        }
        // Dismissed while it was open: closed without an answer.
        if (dismissal && dismissal->dismissed()) {
            ++dismissedPrompts;
            co_return ui::AuthResult{};
        }
        ui::AuthResult result = defaultResult;
        if (!results.empty()) {
            result = results.front();
            results.pop_front();
        }
        co_return ui::AuthResult(result);
    }
    QCoro::Task<ui::DeviceAuthStatus> getDeviceAuthStatus() override { co_return ui::DeviceAuthStatus(deviceStatus); }
    QCoro::Task<bool> authenticateWithDevice(QString reason) override {
        reasons.append(reason);
        co_return bool(deviceAnswer);
    }
    QCoro::Task<bool> isBiometricLoginEnabled() override { co_return bool(biometricEnabled); }
    QCoro::Task<> setBiometricLoginEnabled(bool enabled) override {
        biometricWrites.push_back(enabled);
        biometricEnabled = enabled;
        co_return;
    }
    QCoro::Task<bool> showChangePinDialog(ui::ScreenState&) override {
        ++changePinDialogs;
        bool changed = false;
        if (!changePinResults.empty()) {
            changed = changePinResults.front();
            changePinResults.pop_front();
        }
        co_return bool(changed);
    }
};

}  // namespace nuv::test
