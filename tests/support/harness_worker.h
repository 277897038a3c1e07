#pragma once
// The child process of a kill -9 harness: this same program started with
// worker arguments, its stdout read line by line, then killed with SIGKILL.
//
//   HarnessWorker worker({"--worker", storePath, ...});
//   worker.waitFor([](const std::string& l) { return l == "READY"; }, 60s);
//   worker.killNow();                      // worker.lines: every line it printed
//   for (const std::string& line : worker.lines) { auto w = words(line); ... }

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace nuv::test {

class HarnessWorker {
public:
    explicit HarnessWorker(const QStringList& args) {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QCoreApplication::applicationFilePath(), args);
    }
    ~HarnessWorker() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    HarnessWorker(const HarnessWorker&) = delete;
    HarnessWorker& operator=(const HarnessWorker&) = delete;

    // Reads lines until `until` holds for one, or the time is up.
    bool waitFor(const std::function<bool(const std::string&)>& until, std::chrono::milliseconds limit) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (process_.canReadLine()) {
                const std::string line = process_.readLine().trimmed().toStdString();
                lines.push_back(line);
                if (until(line)) return true;
            }
            const auto left = limit.count() - timer.elapsed();
            if (left <= 0 || process_.state() == QProcess::NotRunning) return false;
            process_.waitForReadyRead(int(std::min<qint64>(left, 50)));
        }
    }
    void killNow() {
        process_.kill();
        process_.waitForFinished(10000);
        while (process_.canReadLine()) lines.push_back(process_.readLine().trimmed().toStdString());
        const QByteArray rest = process_.readAllStandardOutput().trimmed();
        if (!rest.isEmpty()) lines.push_back(rest.toStdString());  // a line cut by the kill
    }
    QString errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

    std::vector<std::string> lines;

private:
    QProcess process_;
};

// A line's words, split at single spaces.
inline std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = line.find(' ', start);
        out.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

}  // namespace nuv::test
