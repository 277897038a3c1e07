/*
 * Probes the connected node's runtime and turns the result into texts and rows for the page, next
 * to a fixed list of links. Showing the screen or pressing refresh starts a load, which moves
 * load_ from running to done or failed and emits changed(), whereupon the page reads the getters
 * again. The getters derive everything from load_ and diagnostics_, so those two must be set
 * together before the signal. A counter decides which of several overlapping loads may store its
 * result.
 */
#include "ui/screens/production_information_screen.h"

#include "base/errors.h"
#include "predictions/connection_probe.h"
#include "ui/shown_text.h"
#include "wallet/account_manager.h"
#include "wallet/config.h"

#include <QUrl>
#include <QVariantMap>

#include <exception>
#include <utility>

namespace nuv::ui {

namespace {

QVariantMap row(const char* label, const QString& value) {
    return {{QStringLiteral("label"), QString::fromLatin1(label)}, {QStringLiteral("value"), value}};
}

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

const std::vector<OfficialLink>& officialLinks() {
    // Built on the first call and kept for the whole run, so the reference stays valid. The order
    // matters: openLink takes a position in this list, 0 for the website up to 4 for the support
    // email.
    static const std::vector<OfficialLink> links{
        {QStringLiteral("Website"), QStringLiteral(NUV_LINK_WEBSITE)},
        {QStringLiteral("Privacy policy"), QStringLiteral(NUV_LINK_PRIVACY)},
        {QStringLiteral("Support"), QStringLiteral(NUV_LINK_SUPPORT)},
        {QStringLiteral("Terms of use"), QStringLiteral(NUV_LINK_TERMS)},
        {QStringLiteral("Support email"), QStringLiteral(NUV_LINK_SUPPORT_EMAIL)},
    };
    return links;
}

ProductionInformationScreen::ProductionInformationScreen(AppContext& context)
    : ScreenState(QStringLiteral("qml/screens/ProductionInformationPage.qml")), context_(context) {}

void ProductionInformationScreen::onShown() {
    afterNextFrame([this] { refresh(); });
}

QString ProductionInformationScreen::loadState() const {
    switch (load_) {
    case Load::failed: return QStringLiteral("failed");
    case Load::done: return QStringLiteral("done");
    // Both none and running end here, so the page shows progress even before the first load has
    // begun.
    default: return QStringLiteral("loading");
    }
}

bool ProductionInformationScreen::compatible() const {
    // False also while loading or after a failure, so a caller that needs to tell these from an
    // incompatible runtime must look at load_ too.
    return load_ == Load::done && diagnostics_ && diagnostics_->compatibility.compatible;
}

QString ProductionInformationScreen::heading() const {
    if (load_ != Load::done) return {};
    return compatible() ? QStringLiteral("Compatible Nuv network") : QStringLiteral("Read-only: incompatible runtime");
}

QVariantList ProductionInformationScreen::rows() const {
    // During a refresh diagnostics_ still holds the previous result; testing load_ keeps those old
    // rows from being shown as current.
    if (load_ != Load::done || !diagnostics_) return {};
    const auto& d = *diagnostics_;
    const auto number = [](std::int64_t n) { return QString::number(n); };
    return {
        row("Connection", d.syncing ? QStringLiteral("Syncing") : QStringLiteral("Online")),
        row("Endpoint", QString::fromUtf8(wallet::config::kNuvWsEndpoint)),
        row("Chain", shownOutside(d.chainName)),
        row("Genesis hash", shownOutside(d.genesisHash)),
        row("Runtime", shownOutside(d.specName) + QStringLiteral(" v") + number(d.specVersion)),
        row("Transaction version", number(d.transactionVersion)),
        row("Latest finalized block", number(d.latestFinalizedBlock)),
        row("AI Predictions storage",
            d.storageVersion() ? number(*d.storageVersion()) : QStringLiteral("Unavailable")),
        row("Compatibility", text(d.compatibility.explanation())),
    };
}

QString ProductionInformationScreen::blockedNotice() const {
    // An unfinished or failed load gives no notice, since nothing is known about the runtime then.
    if (load_ != Load::done || compatible()) return {};
    return QStringLiteral(
        "Signed AI Prediction actions are blocked. Diagnostics remain available so runtime drift can be reviewed "
        "safely.");
}

QVariantList ProductionInformationScreen::links() const {
    QVariantList out;
    for (const auto& link : officialLinks()) {
        out.push_back(QVariantMap{{QStringLiteral("label"), link.label}, {QStringLiteral("link"), link.link}});
    }
    return out;
}

void ProductionInformationScreen::refresh() {
    // Two quick calls give the loads 1 and 2. When load 1 ends it finds generation_ at 2 and
    // leaves the state alone, whichever of them finishes first.
    const std::uint64_t generation = ++generation_;
    load_ = Load::running;
    emit changed();
    load(generation);
}

QCoro::Task<> ProductionInformationScreen::load(std::uint64_t generation) {
    auto alive = guard();
    std::optional<std::string> address;
    // Without an active account the address stays empty and the probe runs all the same.
    if (const auto account = context_.accounts.activeAccount()) address = account->address;
    std::optional<predictions::Phase6bRuntimeDiagnostics> result;
    QString failure;
    try {
        auto probing = predictions::probeWalletConnection(context_.connection(), std::move(address));
        result = co_await std::move(probing);
    } catch (const std::exception& e) {
        // Only kept for now: an outdated load that failed must not overwrite the state of a newer
        // one, so it is stored after the generation test.
        failure = QString::fromStdString(printedText(e));
    }
    // Only the load started last is shown; the others end unseen.
    if (!alive || generation != generation_) co_return;
    if (result) {
        diagnostics_ = std::move(result);
        failureText_.clear();
        load_ = Load::done;
    } else {
        // Dropped so that diagnostics() does not go on returning the result of an earlier load
        // next to a failure.
        diagnostics_.reset();
        failureText_ = failure;
        load_ = Load::failed;
    }
    emit changed();
}

void ProductionInformationScreen::openLink(int index) { openLinkFlow(index); }

QCoro::Task<> ProductionInformationScreen::openLinkFlow(int index) {
    auto alive = guard();
    // An index outside the list is ignored without a message.
    if (index < 0 || static_cast<std::size_t>(index) >= officialLinks().size()) co_return;
    const QString link = officialLinks()[static_cast<std::size_t>(index)].link;
    bool opened = false;
    try {
        auto opening = context_.links.open(QUrl(link));
        opened = co_await std::move(opening);
    } catch (const std::exception&) {
        // An exception and a plain refusal end in the same message, which names the link so that
        // the user can open it by hand.
        opened = false;
    }
    if (!alive) co_return;
    if (!opened) showMessage(QStringLiteral("Could not open ") + link);
}

}  // namespace nuv::ui
