#pragma once

#include "predictions/diagnostics.h"
#include "ui/app_context.h"
#include "ui/screen_state.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace nuv::ui {

// One of the official links: its label and the link itself (a setting of
// the build).
struct OfficialLink {
    QString label;
    QString link;
};

// The five official links in the order the screen lists them: "Website",
// "Privacy policy", "Support", "Terms of use", "Support email".
const std::vector<OfficialLink>& officialLinks();

// "Network & Release": which network the wallet talks to and whether its
// runtime is the one this release signs for (from one runtime probe over the
// current connection), the release, the safety rules and the official links.
// The first load starts after the first frame; the app bar's and the failure
// card's refresh buttons start further ones. The card always follows the load
// started last: a replaced load runs to its end and is not shown.
class ProductionInformationScreen final : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens are made in C++.")
    // "loading" (also before the first load starts), "failed" or "done".
    Q_PROPERTY(QString loadState READ loadState NOTIFY changed)
    // The failure's text, e.g. "Bad state: Nuv node is unavailable.".
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    Q_PROPERTY(bool compatible READ compatible NOTIFY changed)
    // "Compatible Nuv network" or "Read-only: incompatible runtime".
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    // Maps of label and value, in order (empty unless done).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The bold notice under the rows of an incompatible runtime, else empty.
    Q_PROPERTY(QString blockedNotice READ blockedNotice NOTIFY changed)
    // Maps of label and link, in order.
    Q_PROPERTY(QVariantList links READ links CONSTANT)

public:
    explicit ProductionInformationScreen(AppContext& context);

    QString loadState() const;
    QString failureText() const { return failureText_; }
    bool compatible() const;
    QString heading() const;
    QVariantList rows() const;
    QString blockedNotice() const;
    QVariantList links() const;
    // The diagnostics shown, once a load is done.
    const std::optional<predictions::Phase6bRuntimeDiagnostics>& diagnostics() const { return diagnostics_; }

    // Starts a new load; the card shows progress until it ends.
    Q_INVOKABLE void refresh();
    // Opens officialLinks()[index] outside the program; "Could not open
    // <link>" when that fails.
    Q_INVOKABLE void openLink(int index);

    QCoro::Task<> openLinkFlow(int index);

signals:
    void changed();

protected:
    void onShown() override;

private:
    enum class Load { none, running, failed, done };

    QCoro::Task<> load(std::uint64_t generation);

    AppContext& context_;
    Load load_ = Load::none;
    std::uint64_t generation_ = 0;
    QString failureText_;
    std::optional<predictions::Phase6bRuntimeDiagnostics> diagnostics_;
};

}  // namespace nuv::ui
