// Gallery state "workspace-words": the workspace's Models tab and a model's
// detail in a real window, over the local test node's market state with three
// models whose metadata reference in the chain's storage is the chain's own
// words: markup (bold, italic, an image on a loopback HTTP server), a
// direction override, and 5,000 characters. Each shows as the characters it
// is, written out and cut, and the window fetches nothing.
//
//   scripts/workspace-walkthrough --state workspace-words

#include "gallery_states.h"
#include "gallery_workspace_walk.h"

#include <QCoroTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>

namespace gallery_workspace_words {

namespace {

using namespace std::chrono_literals;
using nuv::gallery::Walk;

struct WordsWalk : Walk {
    using Walk::Walk;

    QTcpServer fetched;
    int fetches = 0;
    QTemporaryDir fixtureDir;

    QCoro::Task<> run();
    QString modelTitle(int id) const {
        if (!workspace()) return {};
        for (const QVariant& m : workspace()->models().value(QStringLiteral("models")).toList()) {
            const QVariantMap model = m.toMap();
            if (model.value(QStringLiteral("id")).toString() == QString::number(id)) {
                return model.value(QStringLiteral("title")).toString();
            }
        }
        return QStringLiteral("<no model>");
    }
};

// The market state with the given metadata references on models 0, 1, 2.
QString fixtureWith(const QString& dir, const std::vector<std::string>& references) {
    std::ifstream in(NUV_SOURCE_DIR "/tools/devnode/fixtures/market-state.json");
    nlohmann::ordered_json state = nlohmann::ordered_json::parse(in);
    auto& models = state["aiPredictions"]["models"];
    for (std::size_t i = 0; i < references.size(); ++i) models[i]["metadataUri"] = references[i];
    const QString path = dir + QStringLiteral("/words-state.json");
    std::ofstream(path.toStdString()) << state.dump();
    return path;
}

QCoro::Task<> WordsWalk::run() {
    auto ready = homeReady();
    check(co_await std::move(ready), QStringLiteral("home ready"));
    auto open = openFromTile();
    co_await std::move(open);
    auto data = loaded();
    check(co_await std::move(data), QStringLiteral("the workspace's data loaded"));
    const int modelsTab = int(workspace() ? workspace()->sections().indexOf(QStringLiteral("Models")) : -1);
    showTab(modelsTab);
    co_await QCoro::sleepFor(1s);

    const QString image = QStringLiteral("<img src=\"http://127.0.0.1:%1/model.png\">").arg(fetched.serverPort());
    check(modelTitle(0) == QStringLiteral("<b>bold</b> <i>model</i> ") + image,
          QStringLiteral("markup shows as its characters: ") + modelTitle(0));
    check(modelTitle(1) == QStringLiteral("bidi \\u202Eevil\\u202C model"),
          QStringLiteral("the direction override is written out: ") + modelTitle(1));
    check(modelTitle(2) == QString(69, QLatin1Char('n')) + QStringLiteral("\u2026"),
          QStringLiteral("5,000 characters cut to a title: ") + modelTitle(2).left(80));
    auto s = shot(QStringLiteral("words-1-models"));
    co_await std::move(s);

    if (workspace()) workspace()->openModel(0);
    co_await QCoro::sleepFor(1s);
    auto detail = shot(QStringLiteral("words-2-model-detail"));
    co_await std::move(detail);
    check(fetches == 0, QStringLiteral("nothing was fetched: ") + QString::number(fetches) + QStringLiteral(" requests"));
}

const nuv::gallery::Registration words("workspace-words", [](nuv::ui::Shell& shell) {
    auto* walk = new WordsWalk(shell);
    walk->check(walk->fetched.listen(QHostAddress::LocalHost, 0), QStringLiteral("a loopback HTTP server listens"));
    QObject::connect(&walk->fetched, &QTcpServer::newConnection, walk, [walk] {
        while (QTcpSocket* socket = walk->fetched.nextPendingConnection()) {
            ++walk->fetches;
            socket->deleteLater();
        }
    });
    const std::string image = "<img src=\"http://127.0.0.1:" + std::to_string(walk->fetched.serverPort()) + "/model.png\">";
    const QString fixture = fixtureWith(walk->fixtureDir.path(), {"<b>bold</b> <i>model</i> " + image,
                                                                  "bidi \u202E" "evil\u202C model",
                                                                  std::string(5000, 'n')});
    nuv::gallery::startMarketWalk(*walk, {QStringLiteral("--state"), fixture});
    nuv::gallery::runWalk(walk, QStringLiteral("workspace words walk"));
});

}  // namespace

}  // namespace gallery_workspace_words
