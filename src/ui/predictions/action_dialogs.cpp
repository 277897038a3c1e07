/*
 * Puts three workspace state objects behind dialogs that QML can bind to. Getters convert the
 * state's UTF-8 text to QString; edits go straight into the state, followed by changed() where a
 * bound property depends on them. The state decides what is acceptable: review() and confirm()
 * close the dialog only once it agrees, and the value passed to close() is the dialog's result.
 */
#include "action_dialogs.h"

#include <QVariantMap>

#include <algorithm>

namespace nuv::ui {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

StakeAmountDialog::StakeAmountDialog(workspace::Phase6bStakeAmountDialog request, QObject* parent)
    : DialogState(QStringLiteral("qml/predictions/StakeAmountDialog.qml"), /*dismissible=*/true, parent),
      state_(std::move(request)) {}

QString StakeAmountDialog::title() const { return q(state_.title()); }
QString StakeAmountDialog::balanceLine() const { return q(state_.balanceLine()); }
QString StakeAmountDialog::minimumLine() const { return q(state_.minimumLine()); }
QString StakeAmountDialog::notice() const { return q(workspace::Phase6bStakeAmountDialogState::kNotice); }
QString StakeAmountDialog::fieldLabel() const { return q(workspace::Phase6bStakeAmountDialogState::kFieldLabel); }

// A label's position in this list is the index that chooseQuickAmount() expects.
QStringList StakeAmountDialog::quickAmounts() const {
    QStringList labels;
    for (std::size_t i = 0; i < workspace::Phase6bStakeAmountDialogState::kQuickAmounts.size(); ++i) {
        labels.push_back(q(workspace::Phase6bStakeAmountDialogState::quickAmountLabel(i)));
    }
    return labels;
}

QString StakeAmountDialog::text() const { return q(state_.text()); }
// No error becomes an empty string, since the property has no other way to say "none".
QString StakeAmountDialog::error() const { return state_.error() ? q(*state_.error()) : QString(); }

void StakeAmountDialog::setText(const QString& text) {
    // A field that writes back the text it has just been given stops here, so it does not set off
    // another round of changed().
    if (text == this->text()) return;
    state_.setText(text.toStdString());
    emit changed();
}

void StakeAmountDialog::chooseQuickAmount(int index) {
    // The sign is tested before the cast, as -1 would turn into a huge unsigned value. An index
    // outside the list changes nothing and emits nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= workspace::Phase6bStakeAmountDialogState::kQuickAmounts.size()) {
        return;
    }
    state_.chooseQuickAmount(static_cast<std::size_t>(index));
    emit changed();
}

void StakeAmountDialog::review() {
    const std::optional<workspace::BigInt> amount = state_.submit();
    // Sent whether or not the amount was accepted, so that the error text is read again in both
    // cases.
    emit changed();
    // The amount travels as a decimal string, which keeps every digit of a BigInt too large for a
    // 64-bit integer.
    if (amount) close(QString::fromStdString(amount->str()));
}

LiveCallConfirmationDialog::LiveCallConfirmationDialog(workspace::Phase6bLiveCallConfirmationDialog request,
                                                       QObject* parent)
    : DialogState(QStringLiteral("qml/predictions/LiveCallConfirmationDialog.qml"), /*dismissible=*/false, parent),
      state_(std::move(request)) {}

QString LiveCallConfirmationDialog::title() const { return q(workspace::Phase6bLiveCallConfirmationDialogState::kTitle); }

// Each pair becomes a map because QML reads the two parts by name; the state's order is kept.
QVariantList LiveCallConfirmationDialog::rows() const {
    QVariantList out;
    for (const auto& [label, value] : state_.rows()) {
        out.push_back(QVariantMap{{QStringLiteral("label"), q(label)}, {QStringLiteral("value"), q(value)}});
    }
    return out;
}

QString LiveCallConfirmationDialog::warning() const {
    return q(workspace::Phase6bLiveCallConfirmationDialogState::kWarning);
}
QString LiveCallConfirmationDialog::phrasePrompt() const { return q(state_.phrasePrompt()); }
QString LiveCallConfirmationDialog::phraseText() const { return q(state_.phraseText()); }
QString LiveCallConfirmationDialog::reviewedLabel() const {
    return q(workspace::Phase6bLiveCallConfirmationDialogState::kReviewedLabel);
}
QString LiveCallConfirmationDialog::confirmLabel() const {
    return q(workspace::Phase6bLiveCallConfirmationDialogState::kConfirm);
}

void LiveCallConfirmationDialog::setPhraseText(const QString& text) {
    // The comparison is with the state's own text, so only a real edit reaches the state and the
    // bindings.
    if (text == phraseText()) return;
    state_.setPhraseText(text.toStdString());
    emit changed();
}

void LiveCallConfirmationDialog::setReviewed(bool reviewed) {
    state_.setReviewed(reviewed);
    // valid is bound to the same signal as reviewed, so the confirm button is updated along with
    // the tick.
    emit changed();
}

void LiveCallConfirmationDialog::confirm() {
    // Checked again here, so the result does not depend on the button having been disabled in
    // time.
    if (state_.valid()) close(true);
}

SettlementDialog::SettlementDialog(bool finalize, QObject* parent)
    : DialogState(QStringLiteral("qml/predictions/SettlementDialog.qml"), /*dismissible=*/false, parent),
      state_(finalize) {}

QString SettlementDialog::title() const { return q(state_.title()); }

QStringList SettlementDialog::outcomes() const {
    QStringList names;
    for (const std::string& name : workspace::Phase6bSettlementDialogState::outcomeNames()) names.push_back(q(name));
    return names;
}

// The state keeps the outcome itself, not its position, so the index is found by search. An
// outcome missing from kOutcomes would give the list's size, one past the last valid index.
int SettlementDialog::outcomeIndex() const {
    const auto& all = workspace::Phase6bSettlementDialogState::kOutcomes;
    return static_cast<int>(std::find(all.begin(), all.end(), state_.outcome()) - all.begin());
}

QString SettlementDialog::outcomeLabel() const { return q(workspace::Phase6bSettlementDialogState::kOutcomeLabel); }
QString SettlementDialog::evidenceLabel() const { return q(workspace::Phase6bSettlementDialogState::kEvidenceLabel); }
QString SettlementDialog::notice() const { return q(workspace::Phase6bSettlementDialogState::kNotice); }
QString SettlementDialog::confirmLabel() const { return q(workspace::Phase6bSettlementDialogState::kConfirm); }
QString SettlementDialog::error() const { return state_.error() ? q(*state_.error()) : QString(); }

void SettlementDialog::chooseOutcome(int index) {
    const auto& all = workspace::Phase6bSettlementDialogState::kOutcomes;
    // With n outcomes, 0 to n - 1 are taken; other values leave the current choice as it is.
    if (index < 0 || static_cast<std::size_t>(index) >= all.size()) return;
    state_.chooseOutcome(all[static_cast<std::size_t>(index)]);
    emit changed();
}

// No changed() here: no property exposes the evidence text, and review() announces the error.
void SettlementDialog::setEvidenceText(const QString& text) { state_.setEvidenceText(text.toStdString()); }

void SettlementDialog::review() {
    const std::optional<workspace::Phase6bSettlementChoice> choice = state_.submit();
    emit changed();
    if (choice) {
        // The outcome goes out as an index into kOutcomes, so a change to that order changes what
        // the caller receives. The evidence comes from the accepted choice rather than from the
        // raw field text.
        close(QVariantMap{{QStringLiteral("outcome"), outcomeIndex()},
                          {QStringLiteral("evidence"), QString::fromStdString(choice->evidence)}});
    }
}

}  // namespace nuv::ui
