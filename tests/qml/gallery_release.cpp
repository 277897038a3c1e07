// Gallery states of the network and release screen, over the scripted runtime
// node of the unit tests (the local test node's metadata and :code):
//   release               the reviewed runtime: compatible
//   release-incompatible  the same node at spec version 10: read-only, every row, in a
//                         window tall enough for the whole page
//   release-failure       a node whose system_chain answer is an error

#include "gallery_states.h"

#include "support/fake_runtime_node.h"
#include "support/wallet_context.h"
#include "ui/screens/production_information_screen.h"
#include "ui/shell.h"

#include <QQuickWindow>

#include <QCoreApplication>

#include <functional>
#include <memory>

namespace gallery_release {

namespace {

using nuv::test::FakeReply;
using nuv::test::FakeRuntimeNode;
using nuv::ui::Shell;

// A node and a wallet over it, alive until the application object goes.
struct GalleryRuntime : QObject {
    explicit GalleryRuntime(const std::function<void(FakeRuntimeNode&)>& change)
        : QObject(QCoreApplication::instance()) {
        change(node);
        wallet.connectionFactory = node.providerFactory();
    }
    FakeRuntimeNode node;
    nuv::test::WalletContext wallet;
};

void showOver(Shell& shell, const std::function<void(FakeRuntimeNode&)>& change) {
    auto* runtime = new GalleryRuntime(change);
    shell.navigator().resetTo(std::make_unique<nuv::ui::ScreenState>(QStringLiteral("qml/StartupPage.qml")));
    shell.navigator().push(std::make_unique<nuv::ui::ProductionInformationScreen>(runtime->wallet.context));
}

const nuv::gallery::Registration release("release", [](Shell& shell) { showOver(shell, [](FakeRuntimeNode&) {}); });

const nuv::gallery::Registration releaseIncompatible("release-incompatible", [](Shell& shell) {
    showOver(shell, [](FakeRuntimeNode& node) {
        node.answers.at("state_getRuntimeVersion") = FakeReply::result(FakeRuntimeNode::version(10));
    });
    if (shell.window()) shell.window()->resize(720, 1260);
});

const nuv::gallery::Registration releaseFailure("release-failure", [](Shell& shell) {
    showOver(shell, [](FakeRuntimeNode& node) {
        node.answers.at("system_chain") = FakeReply::error(-32000, "Service unavailable");
    });
});

}  // namespace

}  // namespace gallery_release
