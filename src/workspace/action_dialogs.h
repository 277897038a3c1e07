#pragma once
// What the amount dialog and the review dialog of a live action hold and
// decide, without a window: the texts they show, the input they accept and
// when their confirm button is enabled. The screen draws them and feeds the
// user's input in; the guarded action path opens them through its prompts.
//
//   Phase6bStakeAmountDialogState amount({minStake, balance, "Stake NUVT", std::nullopt});
//   amount.setText("0.5");
//   std::optional<BigInt> accepted = amount.submit();   // none: amount.error() says why
//
//   Phase6bLiveCallConfirmationDialogState review({intent, address, name, fee});
//   review.setPhraseText(typed);    // or review.setReviewed(true) without a phrase
//   review.valid();                 // "Authenticate and submit once" enabled
//
// Neither talks to the node, and neither keeps anything once it closes: each
// opening starts from the defaults.

#include "predictions/call_factory.h"
#include "predictions/views.h"
#include "wallet/known_amount.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::workspace {

using predictions::BigInt;

// The active account's free balance as the last refresh read it, and the
// reserve the account must keep (the existential deposit), in base units.
struct Phase6bKnownFreeBalance {
    BigInt free;
    BigInt reserve;
};

// "YES" / "NO" for a side named "Yes" / "No", as the market cards name the
// sides; any other name as it is.
std::string sideText(std::string_view side);

// How the amount dialog is opened; every field set by its caller.
struct Phase6bStakeAmountDialog {
    BigInt minimum;               // base units; the smallest amount accepted
    wallet::KnownAmount balance;  // base units; the balance line, "not known" and why when not known
    std::string title;
    std::optional<BigInt> maximum;  // base units; no upper bound when none
    // A stake only, when the free balance is known: an amount it cannot cover
    // with the reserve is refused here, before any authentication (the fresh
    // preflight checks again, the fee included).
    std::optional<Phase6bKnownFreeBalance> freeBalance = std::nullopt;
};

class Phase6bStakeAmountDialogState {
public:
    static constexpr std::string_view kDefaultAmount = "0.01";
    static constexpr std::array<std::string_view, 3> kQuickAmounts{"0.01", "0.1", "1"};
    static constexpr std::string_view kNotice = "Never defaults to Max. Estimated share is not a guaranteed payout.";
    static constexpr std::string_view kFieldLabel = "NUVT amount";
    static constexpr std::string_view kExceedsPosition = "Exceeds the position amount.";

    explicit Phase6bStakeAmountDialogState(Phase6bStakeAmountDialog dialog);
    ~Phase6bStakeAmountDialogState();

    const Phase6bStakeAmountDialog& dialog() const { return dialog_; }
    const std::string& title() const { return dialog_.title; }
    // "Balance: <amount> NUVT" ("Balance: not known (<reason>)" for a balance
    // that was not read) and "Minimum: <amount> NUVT".
    std::string balanceLine() const;
    std::string minimumLine() const;
    // "0.01 NUVT", "0.1 NUVT", "1 NUVT".
    static std::string quickAmountLabel(std::size_t index);

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    // Replaces the field's text with the chip's amount.
    void chooseQuickAmount(std::size_t index);

    // "Review": the accepted amount in base units, or none with error() set
    // to the rejection's text (the field keeps what was typed).
    std::optional<BigInt> submit();
    const std::optional<std::string>& error() const { return error_; }

private:
    Phase6bStakeAmountDialog dialog_;
    std::string text_{kDefaultAmount};
    std::optional<std::string> error_;
};

// What the workspace's loaded pages hold of the market a call acts on: the
// market, its prediction and the signer's position there, each none where
// the page in view does not hold it.
struct Phase6bReviewedMarket {
    std::optional<predictions::Phase6bMarket> market;
    std::optional<predictions::Phase6bPrediction> prediction;
    std::optional<predictions::Phase6bPosition> position;
    // The positions page in view was read for the signer and looked at this
    // market: no position then means the signer holds none there.
    bool positionLoaded = false;
};

// The read of the signer's position that a market card's stake makes before
// any authentication when the page in view does not hold it: which market,
// and which of the card's stake buttons started it.
struct Phase6bPositionRead {
    BigInt tokenId;
    std::string side;  // "Yes" or "No"
};

// How the review dialog is opened by the guarded path.
struct Phase6bLiveCallConfirmationDialog {
    predictions::Phase6bCallIntent intent;
    std::string signerAddress;
    std::string signerName;
    std::optional<BigInt> fee;  // base units; none when it could not be estimated
    Phase6bReviewedMarket subject = {};
};

class Phase6bLiveCallConfirmationDialogState {
public:
    static constexpr std::string_view kTitle = "Review live NUV transaction";
    static constexpr std::string_view kFeeUnavailable = "Unavailable \u2014 cancel if exact fee is required";
    static constexpr std::string_view kWarning =
        "This uses NUV-MAINNET and real NUVT. A second authentication is required immediately before signing. "
        "The wallet submits once.";
    static constexpr std::string_view kReviewedLabel = "I reviewed the signer, call, amount, and fee.";
    static constexpr std::string_view kCancel = "Cancel";
    static constexpr std::string_view kConfirm = "Authenticate and submit once";

    explicit Phase6bLiveCallConfirmationDialogState(Phase6bLiveCallConfirmationDialog dialog);

    const Phase6bLiveCallConfirmationDialog& dialog() const { return dialog_; }
    // Label and value, in the order shown: call path, signer label, full
    // signer address; for a call on a market, the market (with its prediction
    // where the page holds it), the side and the amount in NUVT, or for a
    // claim whose payout it claims; then exact fee estimate, expected
    // authorization, arguments (JSON with two-space indent).
    std::vector<std::pair<std::string, std::string>> rows() const;

    // A phrase to type; without one, the check box.
    bool needsPhrase() const { return dialog_.intent.confirmation().has_value(); }
    // "Type exactly: <phrase>"; empty without a phrase.
    std::string phrasePrompt() const;
    const std::string& phraseText() const { return phraseText_; }
    void setPhraseText(std::string text) { phraseText_ = std::move(text); }
    bool reviewed() const { return reviewed_; }
    void setReviewed(bool reviewed) { reviewed_ = reviewed; }

    // Whether "Authenticate and submit once" is enabled: never without a fee;
    // with a phrase when the typed text, trimmed, is exactly the phrase
    // (letter case counts); else when the box is ticked.
    bool valid() const;

private:
    Phase6bLiveCallConfirmationDialog dialog_;
    std::string phraseText_;
    bool reviewed_ = false;
};

// What the settlement dialog hands over.
struct Phase6bSettlementChoice {
    std::string evidence;  // trimmed
    predictions::Phase6bCallFactory::Outcome outcome;
};

// The settlement outcome and its evidence, before a proposal or an
// administrative finalization is built. Not dismissed by a tap outside.
class Phase6bSettlementDialogState {
public:
    using Outcome = predictions::Phase6bCallFactory::Outcome;
    static constexpr std::array<Outcome, 5> kOutcomes{Outcome::correct, Outcome::incorrect, Outcome::inconclusive,
                                                      Outcome::cancelled, Outcome::fraudulent};
    static constexpr std::string_view kOutcomeLabel = "Exact outcome";
    static constexpr std::string_view kEvidenceLabel = "Evidence URI/reference (required)";
    static constexpr std::string_view kNotice =
        "Only choose an outcome supported by independently reviewed evidence. This affects live NUVT settlement.";
    static constexpr std::string_view kConfirm = "Review exact call";

    // finalize: an administrative finalization, else a proposal.
    explicit Phase6bSettlementDialogState(bool finalize) : finalize_(finalize) {}
    ~Phase6bSettlementDialogState();

    // "Administrative final outcome" / "Propose settlement outcome".
    std::string_view title() const;
    // The outcomes' variant names, in the list's order.
    static std::vector<std::string> outcomeNames();

    Outcome outcome() const { return outcome_; }
    // A cleared choice (none) changes nothing.
    void chooseOutcome(std::optional<Outcome> outcome);
    const std::string& evidenceText() const { return evidence_; }
    void setEvidenceText(std::string text) { evidence_ = std::move(text); }

    // "Review exact call": the trimmed evidence and the outcome, or none with
    // error() set to the refusal's message alone (no field name). Failures
    // other than a refused input are not caught.
    std::optional<Phase6bSettlementChoice> submit();
    const std::optional<std::string>& error() const { return error_; }

private:
    bool finalize_;
    Outcome outcome_ = Outcome::inconclusive;
    std::string evidence_;
    std::optional<std::string> error_;
};

}  // namespace nuv::workspace
