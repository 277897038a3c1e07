// Words from outside on the screens: the node's markup shows as the characters
// it is, and nothing of the window fetches anything. Real QML, offscreen,
// against a local TCP server that counts who connects to it.

#include "support/fake_clock.h"
#include "support/fake_rpc_client.h"
#include "support/fake_ui.h"
#include "support/run_task.h"
#include "support/wallet_context.h"
#include "support/wallet_test_support.h"
#include "ui/qml_module.h"
#include "ui/screens/accounts_flow.h"
#include "ui/screens/wallet_home_screen.h"
#include "ui/shell.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QNetworkProxy>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <memory>

namespace plain_text_test {

using namespace std::chrono_literals;
using nuv::test::FakeReply;
using nuv::test::spinFor;
using nuv::test::waitUntil;

namespace {

// A local HTTP server: the request line of every connection, each answered
// 404 at once.
class CountingServer : public QObject {
public:
    CountingServer() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->canReadLine()) return;
                    requests.append(QString::fromLatin1(socket->readLine()).trimmed());
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(QLatin1String(path));
    }

    int connections = 0;
    QStringList requests;

private:
    QTcpServer server_;
};

// The debug log's lines that say a request was refused; the engine's loader
// threads write them too.
int refusals(const nuv::test::LogCapture& log) {
    return log.countStartingWith(QStringLiteral("QML: refused a request to http://127.0.0.1:"));
}

// An image and a rich text's image, both on the server, in a shown window.
struct Fetching {
    explicit Fetching(QQmlEngine& engine, const CountingServer& server) {
        QQmlComponent component(&engine);
        component.setData(QStringLiteral(R"(
            import QtQuick
            Item {
                property alias image: image
                Image { id: image; source: "%1" }
                Text { textFormat: Text.RichText; text: "<img src=\"%2\" width=8 height=8> rich" }
            })")
                              .arg(server.url("image.png"), server.url("rich.png"))
                              .toUtf8(),
                          QUrl());
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_TRUE(root) << component.errorString().toStdString();
        if (root) root->setParentItem(window.contentItem());
        window.resize(200, 100);
        window.show();
    }
    int imageStatus() const { return root->property("image").value<QObject*>()->property("status").toInt(); }

    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

constexpr int kImageError = 3;  // Image.Error

class QmlNetwork : public ::testing::Test {
protected:
    // No proxy of the machine's between the engine and the server.
    void SetUp() override { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
    nuv::test::DrainPostedEvents drain_;
    CountingServer server_;
};

}  // namespace

TEST_F(QmlNetwork, AnEngineOfItsOwnFetchesBoth) {
    // What the server sees of a window that fetches: the check below can tell.
    QQmlEngine engine;
    Fetching fetching(engine, server_);
    EXPECT_TRUE(waitUntil([&] { return server_.requests.size() == 2; }, 30s)) << server_.requests.join(", ").toStdString();
    EXPECT_TRUE(server_.requests.contains("GET /image.png HTTP/1.1"));
    EXPECT_TRUE(server_.requests.contains("GET /rich.png HTTP/1.1"));
}

TEST_F(QmlNetwork, TheWalletsEngineFetchesNeither) {
    nuv::test::LogCapture log;
    QQmlEngine engine;
    nuv::ui::initQmlEngine(engine);
    Fetching fetching(engine, server_);
    // Both asked for and refused (the log says so), the image failed...
    EXPECT_TRUE(waitUntil([&] { return refusals(log) == 2 && fetching.imageStatus() == kImageError; }, 30s))
        << refusals(log) << " refusals, image status " << fetching.imageStatus();
    // ... and nothing reached the server.
    spinFor(200ms);
    EXPECT_EQ(server_.connections, 0) << server_.requests.join(", ").toStdString();
}

TEST_F(QmlNetwork, TheProgramsOwnResourcesStillLoad) {
    QQmlEngine engine;
    nuv::ui::initQmlEngine(engine);
    // A PNG inline (the address QR code comes so), and our icon.
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixel.save(&buffer, "PNG");
    QQmlComponent component(&engine);
    component.setData(QStringLiteral(R"(
        import QtQuick
        Item {
            property alias inline: inline
            property alias icon: icon
            Image { id: inline; source: "data:image/png;base64,%1" }
            Image { id: icon; source: "qrc:/assets/images/nuv_icon.png" }
        })")
                          .arg(QString::fromLatin1(png.toBase64()))
                          .toUtf8(),
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    const auto status = [&](const char* name) { return root->property(name).value<QObject*>()->property("status").toInt(); };
    constexpr int kReady = 1;
    EXPECT_TRUE(waitUntil([&] { return status("inline") == kReady && status("icon") == kReady; }, 30s))
        << status("inline") << " " << status("icon");
}

namespace {

QQuickItem* findItem(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name)) return found;
    }
    return nullptr;
}

// The wallet's window as the program shows it, over a clock that moves only
// when told to.
struct WalletWindow {
    nuv::test::FakeClock clock;
    QQmlEngine engine;  // outlives the shell
    nuv::ui::Shell shell{clock};
    QQuickWindow* window = nullptr;

    WalletWindow() {
        nuv::ui::initQmlEngine(engine);
        window = shell.load(engine);
        window->show();
    }
    // The snack bar's timer sleeps on the clock: it runs out before the clock goes.
    ~WalletWindow() {
        for (int i = 0; i < 8 && clock.pendingSleeps() > 0; ++i) clock.advance(nuv::ui::SnackBarMessenger::kDuration);
        EXPECT_EQ(clock.pendingSleeps(), 0u);
    }
};

}  // namespace

// The node's markup on home: its close reason on the connection line, its
// error answer in the balance note and the snack bar.
TEST_F(QmlNetwork, HomeShowsTheNodesMarkupAsTheCharactersItIs) {
    nuv::test::LogCapture log;
    WalletWindow w;

    const QString image = QStringLiteral("<img src=\"%1\">").arg(server_.url("x.png"));
    QPointer<nuv::test::FakeRpcClient> node;
    nuv::test::WalletContext wallet;
    wallet.connectionFactory = [&] {
        return std::make_unique<nuv::wallet::NuvWalletProvider>("wss://127.0.0.1:9944/", [&](const QUrl&) {
            auto rpc = std::make_unique<nuv::test::FakeRpcClient>();
            rpc->scriptAlways("system_health", [](const nuv::rpc::Json&) { return FakeReply::result(nuv::rpc::Json::object()); });
            rpc->scriptAlways("state_getStorage", [image](const nuv::rpc::Json&) {
                return FakeReply::error(-32000, image.toStdString());
            });
            node = rpc.get();
            return std::unique_ptr<nuv::rpc::RpcClient>(std::move(rpc));
        });
    };
    nuv::test::runTask(wallet.accounts.addAccount(nuv::test::kDevPhrase, "Main"));
    auto screen = std::make_unique<nuv::ui::WalletHomeScreen>(wallet.context);
    const QPointer<nuv::ui::WalletHomeScreen> home(screen.get());
    w.shell.navigator().resetTo(std::move(screen));

    QQuickItem* note = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        note = findItem(w.window->contentItem(), QStringLiteral("balanceNote"));
        return home && node && note && note->property("text").toString().contains(image) && home->activeGuards() == 0;
    })) << (home ? home->balanceNote().toStdString() : "home gone");
    EXPECT_EQ(note->property("text").toString(), home->balanceNote());
    EXPECT_TRUE(w.shell.messenger().text().contains(image)) << w.shell.messenger().text().toStdString();

    node->setState(nuv::rpc::RpcClient::ConnectionState::disconnected,
                   {"close frame 4000", "one<br>two<br>three"});
    QQuickItem* line = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        line = findItem(w.window->contentItem(), QStringLiteral("connectionText"));
        return line && line->property("text").toString().contains(QLatin1String("<br>two<br>three"));
    })) << home->connectionText().toStdString();
    EXPECT_EQ(line->property("text").toString(), home->connectionText());
    EXPECT_EQ(line->property("lineCount").toInt(), 1) << "\"<br>\" breaks no line";
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->property("text").toString().contains(image)) << "the note stays";

    // Its <img> was never asked for: not refused, not fetched.
    spinFor(200ms);
    EXPECT_EQ(refusals(log), 0);
    EXPECT_EQ(server_.connections, 0) << server_.requests.join(", ").toStdString();

    w.shell.navigator().resetTo(std::make_unique<nuv::ui::ScreenState>("qml/StartupPage.qml"));
    EXPECT_TRUE(waitUntil([&] { return !home; }));
}

// The recovery phrase's box is the one rich text: the wallet's own <div>
// around the phrase, escaped. A stored phrase is text from outside too (the
// box shows it again after "Show mnemonic").
TEST_F(QmlNetwork, TheRecoveryPhrasesBoxShowsAStoredPhraseAsWritten) {
    nuv::test::LogCapture log;
    WalletWindow w;
    nuv::test::WalletContext wallet;
    const auto account = nuv::test::runTask(wallet.accounts.addAccount(nuv::test::kDevPhrase, "Main"));
    const QString phrase =
        QStringLiteral("<b>bold</b> &amp; & <img src=\"%1\"> one<br>two").arg(server_.url("phrase.png"));
    wallet.accounts.markMnemonicForReveal(account.id, phrase.toStdString());
    auto screen = std::make_unique<nuv::ui::AccountsScreen>(wallet.context, nullptr);
    const QPointer<nuv::ui::AccountsScreen> accounts(screen.get());
    w.shell.navigator().resetTo(std::move(screen));

    QQuickItem* box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = findItem(w.window->contentItem(), QStringLiteral("mnemonicText"))); }));
    QString shown;
    QMetaObject::invokeMethod(box, "getText", Q_RETURN_ARG(QString, shown), Q_ARG(int, 0),
                              Q_ARG(int, box->property("length").toInt()));
    EXPECT_EQ(shown, phrase);
    EXPECT_EQ(box->property("lineCount").toInt(), 1);
    spinFor(200ms);
    EXPECT_EQ(refusals(log), 0);
    EXPECT_EQ(server_.connections, 0);

    w.shell.navigator().resetTo(std::make_unique<nuv::ui::ScreenState>("qml/StartupPage.qml"));
    EXPECT_TRUE(waitUntil([&] { return !accounts; }));
}

}  // namespace plain_text_test
