/*
 * Starts a Node.js process for tests and talks to it. Certificates are written first because the
 * process is given their paths, and its first stdout line then supplies the address that clients
 * connect to. A setup step that fails throws, so a constructed object has a checked address.
 * Control calls block on a client's request, while freezing and resuming are signals sent to the
 * process id.
 */
#include "support/devnode_fixture.h"

#include "support/run_task.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

#include <csignal>
#include <stdexcept>
#include <string>

namespace nuv::test {

namespace {

QString sourcePath(const QString& relative) {
    return QString::fromUtf8(NUV_SOURCE_DIR) + "/" + relative;
}

[[noreturn]] void fail(const QString& what, const QString& detail = {}) {
    std::string text = "devnode fixture: " + what.toStdString();
    if (!detail.trimmed().isEmpty()) text += "\n" + detail.trimmed().toStdString();
    throw std::runtime_error(text);
}

// Blocks for up to 60 s. The exit status is tested before the exit code, which has meaning only
// after a normal exit.
void makeCertificates(const QString& dir) {
    QProcess certs;
    certs.start("bash", {sourcePath("tools/devnode/make-certs.sh"), dir});
    if (!certs.waitForFinished(60000) || certs.exitStatus() != QProcess::NormalExit || certs.exitCode() != 0) {
        fail("make-certs.sh failed", QString::fromUtf8(certs.readAllStandardError()));
    }
}

}  // namespace

Devnode::Devnode() : Devnode(Options{}) {}

// A throw in here skips ~Devnode, but the members are still destroyed in reverse order: QProcess
// kills a started node before QTemporaryDir removes its certificates.
Devnode::Devnode(Options options) {
    if (!dir_.isValid()) fail("no temporary folder");
    makeCertificates(dir_.path());

    const QString node = QStandardPaths::findExecutable("node");
    if (node.isEmpty()) fail("node (Node.js) is not on the PATH");

    QStringList args{sourcePath("tools/devnode/devnode.mjs"), "--port", "0",
                     "--tls-cert", dir_.filePath("server.pem"), "--tls-key", dir_.filePath("server.key")};
    args += options.extraArgs;
    process_.setWorkingDirectory(sourcePath("tools/devnode"));
    process_.start(node, args);
    if (!process_.waitForStarted(10000)) fail("node did not start", process_.errorString());

    // Output can arrive in pieces, so it is collected up to a newline. Each wait lasts at most 500
    // ms, so the exit and deadline checks run again even while the node is silent.
    const QDeadlineTimer deadline(options.startTimeout);
    QByteArray out;
    while (!out.contains('\n')) {
        if (process_.state() == QProcess::NotRunning) fail("node exited before listening", errorOutput());
        if (deadline.hasExpired()) fail("node did not report listening in time", errorOutput());
        process_.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 500)));
        out += process_.readAllStandardOutput();
    }
    const QString line = QString::fromUtf8(out.left(out.indexOf('\n'))).trimmed();
    const QString prefix = "devnode listening ";
    if (!line.startsWith(prefix)) fail("unexpected first line: " + line, errorOutput());
    url_ = QUrl(line.mid(prefix.size()));
    // Port 0 was requested, so the real port is known only from this line; QUrl::port() gives -1
    // when none is written.
    if (!url_.isValid() || url_.scheme() != "wss" || url_.port() <= 0) fail("unexpected address: " + line);
}

Devnode::~Devnode() {
    if (process_.state() == QProcess::NotRunning) return;
    resume();  // a frozen node cannot hear SIGTERM
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString Devnode::caFile() const {
    return dir_.filePath("ca.pem");
}

std::unique_ptr<rpc::JsonRpcClient> Devnode::connect(platform::Clock& clock) const {
    auto client = std::make_unique<rpc::JsonRpcClient>(url_, clock, rpc::JsonRpcClientOptions{.extraCaFile = caFile()});
    client->open();
    return client;
}

// An object becomes the single positional parameter: {"count": 3} is sent as [{"count": 3}]. The
// outer wait is 5 s longer than the request's own time-out (25 s for 20 s), leaving the request
// time to report its failure first.
rpc::Json Devnode::control(rpc::RpcClient& client, const std::string& method, rpc::Json params,
                           std::chrono::milliseconds timeout) {
    rpc::Json list = rpc::Json::array();
    if (!params.is_null()) list.push_back(std::move(params));
    return runTask(client.request(method, std::move(list), timeout), timeout + std::chrono::seconds(5));
}

// One past the last logged index: a log ending at 41 gives 42, an empty log gives 0.
std::int64_t Devnode::requestMark(rpc::RpcClient& client) {
    const rpc::Json log = control(client, "dev_requestLog");
    return log.empty() ? 0 : log.back().at("index").get<std::int64_t>() + 1;
}

std::vector<std::string> Devnode::requestsSince(rpc::RpcClient& client, std::int64_t mark) {
    std::vector<std::string> methods;
    for (const auto& entry : control(client, "dev_requestLog", {{"since", mark}})) methods.push_back(entry.at("method"));
    return methods;
}

void Devnode::pause() {
    // The state check matters: processId() is 0 when nothing runs, and kill(0, ...) would signal
    // the test's own process group.
    if (process_.state() != QProcess::NotRunning) ::kill(pid_t(process_.processId()), SIGSTOP);
}

void Devnode::resume() {
    if (process_.state() != QProcess::NotRunning) ::kill(pid_t(process_.processId()), SIGCONT);
}

// Reading drains the buffer, so a second call returns only what arrived after the first.
QString Devnode::errorOutput() {
    return QString::fromUtf8(process_.readAllStandardError());
}

}  // namespace nuv::test
