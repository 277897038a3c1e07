/*
 * Copies the default state out of the source tree, hands user-2's YES stakes in market 0 to admin,
 * and saves the result as session-state.json in the given directory, whose path is returned behind
 * --state.
 */
#include "support/session_node.h"

#include "rpc/rpc_json.h"

#include <QFile>

#include <stdexcept>

namespace nuv::test {

QStringList sessionNodeArgs(const QString& dir) {
    QFile in(QString::fromUtf8(NUV_SOURCE_DIR) + "/tools/devnode/fixtures/default-state.json");
    if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("session node: the default state is unreadable");
    rpc::Json state = rpc::Json::parse(in.readAll().toStdString());
    bool moved = false;
    for (auto& stake : state.at("aiPredictions").at("sideStakes")) {
        if (stake.at("token") == 0 && stake.at("staker") == "user-2" && stake.at("side") == "Yes") {
            stake["staker"] = "admin";
            moved = true;
        }
    }
    // Without a matching stake the copy would equal the default state, so a changed fixture stops
    // here instead of failing later in a session.
    if (!moved) throw std::runtime_error("session node: user-2 holds no YES stake in market 0");
    const QString path = dir + "/session-state.json";
    QFile out(path);
    const std::string text = state.dump(2);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        throw std::runtime_error("session node: the state could not be written");
    }
    return {"--state", path};
}

}  // namespace nuv::test
