#pragma once
// A workspace for Verify without a window: the busy flag with every change
// it went through, pending session evidence, the checkpoint gate, refreshes
// counted and messages in order.
//
//   nuv::test::VerificationHost host;
//   host.evidence = pending;          // for one record id
//   co_await Phase6bJournalVerification(services, host).verify(record);
//   host.messages; host.flags;        // {true, false}: set, then cleared

#include "workspace/journal_verification.h"

#include <optional>
#include <string>
#include <vector>

namespace nuv::test {

class VerificationHost : public workspace::Phase6bVerificationHost {
public:
    std::function<bool()> hold() override {
        return [this] { return shown; };
    }
    bool actionInProgress() const override { return busy; }
    void setActionInProgress(bool inProgress) override {
        busy = inProgress;
        flags.push_back(inProgress);
    }
    std::optional<workspace::Phase6bPendingCallEvidence> pendingEvidence(std::string_view recordId) const override {
        if (evidence && evidence->recordId() == recordId) return evidence;
        return std::nullopt;
    }
    bool sessionCheckpointUnsettled() const override { return unsettled; }
    QCoro::Task<> refresh() override {
        ++refreshes;
        co_return;
    }
    void showMessage(const std::string& text) override { messages.push_back(text); }

    bool shown = true;
    bool busy = false;
    bool unsettled = false;
    std::optional<workspace::Phase6bPendingCallEvidence> evidence;
    std::vector<bool> flags;
    int refreshes = 0;
    std::vector<std::string> messages;
};

}  // namespace nuv::test
