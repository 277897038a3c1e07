#include "workspace/action_dialogs.h"

#include "base/errors.h"
#include "predictions/input_validation.h"
#include "wallet/amounts.h"
#include "wallet/text.h"

#include <algorithm>

namespace nuv::workspace {

namespace {

std::string nuvt(const BigInt& units) { return wallet::formatNuv(units) + " NUVT"; }

}  // namespace

Phase6bStakeAmountDialogState::Phase6bStakeAmountDialogState(Phase6bStakeAmountDialog dialog)
    : dialog_(std::move(dialog)) {}

Phase6bStakeAmountDialogState::~Phase6bStakeAmountDialogState() {
    // The field's text goes before the dialog does.
    std::fill(text_.begin(), text_.end(), '\0');
    text_.clear();
}

std::string Phase6bStakeAmountDialogState::balanceLine() const { return "Balance: " + nuvt(dialog_.balance); }

std::string Phase6bStakeAmountDialogState::minimumLine() const { return "Minimum: " + nuvt(dialog_.minimum); }

std::string Phase6bStakeAmountDialogState::quickAmountLabel(std::size_t index) {
    return std::string(kQuickAmounts.at(index)) + " NUVT";
}

void Phase6bStakeAmountDialogState::chooseQuickAmount(std::size_t index) { text_ = kQuickAmounts.at(index); }

std::optional<BigInt> Phase6bStakeAmountDialogState::submit() {
    try {
        const BigInt amount = predictions::Phase6bAmount::parseStrict(text_);
        if (amount < dialog_.minimum) {
            throw predictions::Phase6bValidationException("Amount",
                                                          "Minimum stake is " + nuvt(dialog_.minimum) + ".");
        }
        if (dialog_.maximum && amount > *dialog_.maximum) {
            throw predictions::Phase6bValidationException("Amount", std::string(kExceedsPosition));
        }
        if (const auto& known = dialog_.freeBalance; known && amount + known->reserve > known->free) {
            throw predictions::Phase6bValidationException(
                "Balance", "The free balance of " + nuvt(known->free) + " cannot cover a stake of " + nuvt(amount) +
                               " and the " + nuvt(known->reserve) + " the account must keep.");
        }
        error_.reset();
        return amount;
    } catch (const std::exception& e) {
        error_ = errorText(e);
        return std::nullopt;
    }
}

Phase6bLiveCallConfirmationDialogState::Phase6bLiveCallConfirmationDialogState(
    Phase6bLiveCallConfirmationDialog dialog)
    : dialog_(std::move(dialog)) {}

std::vector<std::pair<std::string, std::string>> Phase6bLiveCallConfirmationDialogState::rows() const {
    const auto& intent = dialog_.intent;
    return {
        {"Call path", intent.callPath()},
        {"Signer label", dialog_.signerName},
        {"Full signer address", dialog_.signerAddress},
        {"Exact fee estimate", dialog_.fee ? nuvt(*dialog_.fee) : std::string(kFeeUnavailable)},
        {"Expected authorization", intent.expectedAuthorization()},
        {"Arguments", intent.publicArguments().dump(2)},
    };
}

std::string Phase6bLiveCallConfirmationDialogState::phrasePrompt() const {
    const auto& phrase = dialog_.intent.confirmation();
    return phrase ? "Type exactly: " + *phrase : std::string();
}

bool Phase6bLiveCallConfirmationDialogState::valid() const {
    if (!dialog_.fee) return false;
    const auto& phrase = dialog_.intent.confirmation();
    if (!phrase) return reviewed_;
    return wallet::trimWhitespace(phraseText_) == *phrase;
}

Phase6bSettlementDialogState::~Phase6bSettlementDialogState() {
    std::fill(evidence_.begin(), evidence_.end(), '\0');
    evidence_.clear();
}

std::string_view Phase6bSettlementDialogState::title() const {
    return finalize_ ? "Administrative final outcome" : "Propose settlement outcome";
}

std::vector<std::string> Phase6bSettlementDialogState::outcomeNames() {
    std::vector<std::string> names;
    for (const Outcome outcome : kOutcomes) names.emplace_back(types::jsonName(outcome));
    return names;
}

void Phase6bSettlementDialogState::chooseOutcome(std::optional<Outcome> outcome) {
    if (outcome) outcome_ = *outcome;
}

std::optional<Phase6bSettlementChoice> Phase6bSettlementDialogState::submit() {
    const std::string trimmed(wallet::trimWhitespace(evidence_));
    try {
        predictions::Phase6bPublicInputSafety::validateEvidenceReference(
            asBytes(trimmed));
    } catch (const predictions::Phase6bValidationException& e) {
        error_ = e.message();
        return std::nullopt;
    }
    error_.reset();
    return Phase6bSettlementChoice{trimmed, outcome_};
}

}  // namespace nuv::workspace
