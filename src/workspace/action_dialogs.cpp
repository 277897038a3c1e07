/*
 * Turns dialog input into accepted values or a rejection text, and a call intent into the rows a
 * user reviews. The amount and settlement states work alike: text is set, `submit()` checks it,
 * and the result is either a value with the error cleared or none with the error set. The review
 * state has no submit; `valid()` is computed anew from the fee, the phrase and the tick box each
 * time it is asked. Optional page data only enriches the review texts, and is used only where its
 * ids match the call.
 */
#include "workspace/action_dialogs.h"

#include "base/errors.h"
#include "predictions/action_policy.h"
#include "predictions/input_validation.h"
#include "wallet/amounts.h"
#include "wallet/text.h"

#include <algorithm>

namespace nuv::workspace {

namespace {

std::string nuvt(const BigInt& units) { return wallet::formatNuv(units) + " NUVT"; }

// Compared with the intent's call name in `rows()`; only this call gets the "Claim" row.
constexpr std::string_view kPayoutClaimCall = "claim_prediction_market_payout";

// A missing key and a value that is not a string both give none, so the caller leaves the row out
// instead of failing on the conversion.
std::optional<std::string> textArgument(const predictions::Phase6bCallIntent& intent, const char* key) {
    const auto& arguments = intent.publicArguments();
    const auto found = arguments.find(key);
    if (found == arguments.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// "#30", with its prediction where the markets page holds the market, and
// the prediction's reference where the predictions page holds it.
std::string marketText(const BigInt& tokenId, const Phase6bReviewedMarket& subject) {
    std::string text = "#" + tokenId.str();
    const auto& market = subject.market;
    // The market held may be another one than the call names; without this check its prediction
    // would be shown beside the wrong token id. With token 30, prediction 7 and reference "abc"
    // the full text is "#30 (prediction #7: abc)".
    if (!market || market->tokenId != tokenId) return text;
    text += " (prediction #" + market->predictionId.str();
    const auto& prediction = subject.prediction;
    if (prediction && prediction->id == market->predictionId && !prediction->metadataReference.empty()) {
        text += ": " + prediction->metadataReference;
    }
    return text + ")";
}

// Whose payout on which market, and for which stake where the positions
// page holds it.
std::string claimText(const Phase6bLiveCallConfirmationDialog& dialog, const BigInt& tokenId) {
    const std::string whose = dialog.signerName.empty() ? dialog.signerAddress
                                                        : dialog.signerName + " (" + dialog.signerAddress + ")";
    std::string text = "The payout of " + whose + " on market #" + tokenId.str();
    const auto& position = dialog.subject.position;
    // The stake is named only if the position is on this market, belongs to the signer (compared
    // as address text), is above zero and has a known side. Otherwise the sentence ends after the
    // market number.
    if (position && position->tokenId == tokenId && position->account == dialog.signerAddress && position->amount > 0 &&
        (position->side == "Yes" || position->side == "No")) {
        text += ", for its " + sideText(position->side) + " stake of " + nuvt(position->amount);
    }
    return text + ".";
}

}  // namespace

std::string sideText(std::string_view side) {
    if (side == "Yes") return "YES";
    if (side == "No") return "NO";
    return std::string(side);
}

Phase6bStakeAmountDialogState::Phase6bStakeAmountDialogState(Phase6bStakeAmountDialog dialog)
    : dialog_(std::move(dialog)) {}

Phase6bStakeAmountDialogState::~Phase6bStakeAmountDialogState() {
    // The field's text goes before the dialog does.
    std::fill(text_.begin(), text_.end(), '\0');
    text_.clear();
}

std::string Phase6bStakeAmountDialogState::balanceLine() const {
    if (dialog_.balance) return "Balance: " + nuvt(*dialog_.balance);
    // Without this case an unknown balance with no reason would read "not known ()".
    if (dialog_.balance.reason().empty()) return "Balance: not known";
    return "Balance: not known (" + withoutFullStop(dialog_.balance.reason()) + ")";
}

std::string Phase6bStakeAmountDialogState::minimumLine() const { return "Minimum: " + nuvt(dialog_.minimum); }

// `at()` throws `std::out_of_range` for an index past the last quick amount.
std::string Phase6bStakeAmountDialogState::quickAmountLabel(std::size_t index) {
    return std::string(kQuickAmounts.at(index)) + " NUVT";
}

// Only the text changes: an earlier error stays until the next `submit()`, and the chip's amount
// passes the same checks as typed text.
void Phase6bStakeAmountDialogState::chooseQuickAmount(std::size_t index) { text_ = kQuickAmounts.at(index); }

// The checks run in order and the first that fails decides the text shown: parsing, minimum,
// maximum, then free balance. Each refusal is thrown to the catch below, which also takes the
// parser's own exceptions.
std::optional<BigInt> Phase6bStakeAmountDialogState::submit() {
    try {
        const BigInt amount = predictions::Phase6bAmount::parseStrict(text_);
        if (amount < dialog_.minimum) {
            throw predictions::Phase6bValidationException("Amount",
                                                          "Minimum stake is " + nuvt(dialog_.minimum) + ".");
        }
        // Both bounds are inclusive: an amount equal to the minimum or to the maximum passes.
        if (dialog_.maximum && amount > *dialog_.maximum) {
            throw predictions::Phase6bValidationException("Amount", std::string(kExceedsPosition));
        }
        // Skipped when the free balance is not known. With 100 free and a reserve of 10, a stake
        // of 90 passes and 91 is refused.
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

// The order of the `emplace_back` calls is the order on screen.
std::vector<std::pair<std::string, std::string>> Phase6bLiveCallConfirmationDialogState::rows() const {
    const auto& intent = dialog_.intent;
    std::vector<std::pair<std::string, std::string>> rows{
        {"Call path", intent.callPath()},
        {"Signer label", dialog_.signerName},
        {"Full signer address", dialog_.signerAddress},
    };
    // The arguments in the words of the screens: the raw JSON alone names
    // the market by its token id and the amount in base units.
    if (const auto tokenId = predictions::detail::argumentBigInt(intent, "token_id")) {
        // Side, amount and claim hang on the token id: a call without one shows its arguments only
        // as the JSON in the last row.
        rows.emplace_back("Market", marketText(*tokenId, dialog_.subject));
        if (const auto side = textArgument(intent, "side")) rows.emplace_back("Side", sideText(*side));
        if (const auto amount = predictions::detail::argumentBigInt(intent, "amount")) {
            rows.emplace_back("Amount", nuvt(*amount));
        }
        if (intent.callName() == kPayoutClaimCall) rows.emplace_back("Claim", claimText(dialog_, *tokenId));
    }
    // The row is present even without a fee, and `valid()` then keeps the confirm button disabled.
    rows.emplace_back("Exact fee estimate", dialog_.fee ? nuvt(*dialog_.fee) : std::string(kFeeUnavailable));
    rows.emplace_back("Expected authorization", intent.expectedAuthorization());
    rows.emplace_back("Arguments", intent.publicArguments().dump(2));
    return rows;
}

std::string Phase6bLiveCallConfirmationDialogState::phrasePrompt() const {
    const auto& phrase = dialog_.intent.confirmation();
    return phrase ? "Type exactly: " + *phrase : std::string();
}

bool Phase6bLiveCallConfirmationDialogState::valid() const {
    // Comes before the phrase and the tick box, so neither can make up for a missing fee.
    if (!dialog_.fee) return false;
    const auto& phrase = dialog_.intent.confirmation();
    // The tick box counts only for a call without a phrase; where there is one, `reviewed_` is
    // ignored.
    if (!phrase) return reviewed_;
    // Only spaces around the typed text are forgiven. For a phrase "STAKE 5", " STAKE 5 " matches,
    // but "STAKE  5" with two inner spaces does not.
    return wallet::trimWhitespace(phraseText_) == *phrase;
}

Phase6bSettlementDialogState::~Phase6bSettlementDialogState() {
    // Must run before `clear()`, after which the range would be empty and nothing would be
    // overwritten.
    std::fill(evidence_.begin(), evidence_.end(), '\0');
    evidence_.clear();
}

std::string_view Phase6bSettlementDialogState::title() const {
    return finalize_ ? "Administrative final outcome" : "Propose settlement outcome";
}

// Follows `kOutcomes`, so a name's position in the list is also the index of its outcome there.
std::vector<std::string> Phase6bSettlementDialogState::outcomeNames() {
    std::vector<std::string> names;
    for (const Outcome outcome : kOutcomes) names.emplace_back(types::jsonName(outcome));
    return names;
}

void Phase6bSettlementDialogState::chooseOutcome(std::optional<Outcome> outcome) {
    // With none the earlier choice stands, at first `inconclusive`, so `submit()` has an outcome
    // to return in every case.
    if (outcome) outcome_ = *outcome;
}

std::optional<Phase6bSettlementChoice> Phase6bSettlementDialogState::submit() {
    // A trimmed copy, so the field keeps what was typed. The same copy is validated and handed
    // over, so the evidence returned is exactly the text that was checked.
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
