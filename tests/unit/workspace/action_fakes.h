#pragma once
// The guarded action path's scripted prompts and engine for the workspace's
// unit tests: answers of the authentication, amount, review and settlement
// prompts, and the engine's probe, fee, signature and preflight reads over
// the chain fixture's extrinsic.

#include "platform/async_event.h"
#include "support/run_task.h"
#include "support/wallet_test_support.h"
#include "unit/predictions/chain_fixture.h"
#include "workspace/action_path.h"

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nuv::test::action {

using namespace nuv::predictions;
using namespace nuv::workspace;
using nuv::test::ChainFixture;

inline const BigInt kUnit("1000000000000000000");
inline const BigInt kFee("1250000000000000");

inline Phase6bRuntimeDiagnostics readyDiagnostics() {
    Phase6bRuntimeDiagnostics d;
    d.genesisHash = ChainFixture::kGenesis;
    d.specVersion = 9;
    d.transactionVersion = 1;
    d.metadataSha256 = std::string(64, 'a');
    d.runtimeWasmSha256 = std::string(64, 'b');
    d.aiStorageVersion = 3;
    d.peerCount = 3;
    d.activeAccount = test::kDevAddress;
    d.freeBalanceBaseUnits = kUnit * 7;
    d.compatibility.capability = Phase6bCapabilityLevel::phase6bParticipant;
    d.compatibility.compatible = true;
    d.compatibility.participantSigningEnabled = true;
    return d;
}

inline Phase6bChainConfiguration openConfiguration() {
    Phase6bChainConfiguration c;
    c.stakingEnabled = true;
    c.marketEconomicsEnabled = true;
    c.settlementEnabled = true;
    c.allowUnstakeBeforeSettlement = true;
    c.minStake = kUnit / 100;
    return c;
}

inline Phase6bMarket openMarket() {
    Phase6bMarket m;
    m.tokenId = 7;
    m.predictionId = 3;
    m.owner = test::kDevAddress;
    m.settlementStatus = "NotStarted";
    return m;
}


// One scripted answer of an authentication prompt.
struct AuthAnswer {
    bool ok = true;
    bool fails = false;  // a key-store error
};

class FakePrompts : public Phase6bActionPrompts {
public:
    QCoro::Task<bool> authenticate(std::string reason, std::shared_ptr<platform::PromptDismissal> dismissal) override {
        if (dismissal->dismissed()) co_return false;  // nothing opens
        reasons.push_back(reason);
        if (onAuthenticate) onAuthenticate(reason);
        if (openUntilDismissed && reason.starts_with(*openUntilDismissed)) {
            auto closed = std::make_shared<platform::AsyncEvent>();
            const auto closing = dismissal->onDismiss([closed] { closed->fire(); });
            co_await closed->wait();
        }
        // Closed by the path: no answer, whatever was scripted.
        if (dismissal->dismissed()) {
            dismissed.push_back(reason);
            co_return false;
        }
        const AuthAnswer answer = answers.empty() ? AuthAnswer{} : answers.front();
        if (!answers.empty()) answers.pop_front();
        if (answer.fails) throw platform::SecureStoreWriteError::diskFull();
        co_return answer.ok;
    }
    QCoro::Task<std::optional<BigInt>> askAmount(Phase6bStakeAmountDialog dialog) override {
        amountDialogs.push_back(dialog);
        if (onAmount) onAmount();
        if (amountFails) throw std::runtime_error("The dialog could not be opened.");
        std::optional<BigInt> answer = amount;
        co_return answer;
    }
    QCoro::Task<bool> review(Phase6bLiveCallConfirmationDialog dialog) override {
        reviews.push_back(dialog);
        if (onReview) onReview();
        co_return confirm;
    }
    QCoro::Task<std::optional<Phase6bSettlementChoice>> askSettlement(bool finalize) override {
        settlements.push_back(finalize);
        std::optional<Phase6bSettlementChoice> answer = settlement;  // g++ 12 moves from a member in co_return
        co_return answer;
    }
    QCoro::Task<> openReceipt(TransactionLifecycleRecord record, std::optional<std::string> note) override {
        receipts.push_back(record);
        receiptNotes.push_back(note);
        co_return;
    }

    std::vector<bool> settlements;
    std::optional<Phase6bSettlementChoice> settlement;
    std::deque<AuthAnswer> answers;
    std::vector<std::string> reasons;
    std::function<void(const std::string&)> onAuthenticate;
    // A prompt whose reason starts with this stays open until the path
    // dismisses it.
    std::optional<std::string> openUntilDismissed;
    // The reasons of the prompts the path dismissed while they were open.
    std::vector<std::string> dismissed;
    std::optional<BigInt> amount = kUnit;
    bool amountFails = false;
    std::function<void()> onAmount;
    std::vector<Phase6bStakeAmountDialog> amountDialogs;
    bool confirm = true;
    std::function<void()> onReview;
    std::vector<Phase6bLiveCallConfirmationDialog> reviews;
    std::vector<TransactionLifecycleRecord> receipts;
    std::vector<std::optional<std::string>> receiptNotes;
};

// The engine's reads and signing, scripted: probes answer in turn (the last
// one repeats), the signature is the chain fixture's extrinsic.
class FakeChain : public Phase6bActionChain {
public:
    QCoro::Task<Phase6bRuntimeDiagnostics> probe(std::optional<std::string> address) override {
        probedFor.push_back(address);
        if (onProbe) onProbe();  // may throw: the probe fails
        // The probe of that number (1 the first) waits for the gate: a silent node.
        if (probeGate && int(probedFor.size()) == gatedProbe) co_await probeGate->wait();
        const Phase6bRuntimeDiagnostics d = probes.size() > 1 ? probes.front() : probes.back();
        if (probes.size() > 1) probes.pop_front();
        co_return d;
    }
    QCoro::Task<std::optional<BigInt>> estimateFee(RuntimeCall, NuvSigningContext context, std::string,
                                                   NuvSigningAccount) override {
        contexts.push_back(context);
        ++feeQueries;
        std::optional<BigInt> answer = fee;  // never co_return a member (g++ 12 moves from it)
        co_return answer;
    }
    QCoro::Task<SignedNuvExtrinsic> sign(RuntimeCall, NuvSigningContext context, std::string,
                                         NuvSigningAccount) override {
        contexts.push_back(context);
        ++signatures;
        if (onSign) onSign();
        co_return SignedNuvExtrinsic{ChainFixture::kOurExtrinsic, BigInt(5), BigInt(1000), 64};
    }
    QCoro::Task<Phase6bPreflightState> preflightState(Phase6bCallIntent, std::string) override {
        ++preflights;
        Phase6bPreflightState answer = preflight;
        co_return answer;
    }
    QCoro::Task<Phase6bSpendable> spendable(std::string, Bytes) override {
        Phase6bSpendable answer = spend;
        co_return answer;
    }
    // The signer's position: `held`, after `positionGate` opens when one is set;
    // `positionFailure` instead when set.
    QCoro::Task<std::optional<Phase6bPosition>> position(std::string signer, BigInt tokenId) override {
        positionReads.emplace_back(std::move(signer), std::move(tokenId));
        if (positionGate) co_await positionGate->wait();
        if (positionFailure) std::rethrow_exception(positionFailure);
        std::optional<Phase6bPosition> answer = held;
        co_return answer;
    }

    std::deque<Phase6bRuntimeDiagnostics> probes{readyDiagnostics()};
    std::function<void()> onProbe;
    std::shared_ptr<platform::AsyncEvent> probeGate;
    int gatedProbe = 0;
    std::vector<std::optional<std::string>> probedFor;
    std::optional<BigInt> fee = kFee;
    std::vector<NuvSigningContext> contexts;
    int feeQueries = 0;
    int signatures = 0;
    std::function<void()> onSign;
    int preflights = 0;
    Phase6bPreflightState preflight{1100, Bytes(32, 0xaa), openConfiguration(), openMarket(), std::nullopt,
                                    std::nullopt, std::nullopt};
    Phase6bSpendable spend{kUnit * 7, kUnit / 1000};
    std::optional<Phase6bPosition> held;
    std::shared_ptr<platform::AsyncEvent> positionGate;
    std::exception_ptr positionFailure;
    std::vector<std::pair<std::string, BigInt>> positionReads;
};

}  // namespace nuv::test::action
