#pragma once
// The child process of a kill -9 harness: this same program started with
// worker arguments, its stdout read line by line, then killed with SIGKILL.
//
//   HarnessWorker worker({"--worker", storePath, ...});
//   worker.waitFor([](const std::string& l) { return l == "READY"; }, 60s);
//   worker.killNow();                      // worker.lines: every line it printed
//   for (const std::string& line : worker.lines) { auto w = words(line); ... }

#include "base/errors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <random>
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
    // Reads lines until the worker says READY (a line that begins so); false
    // when it said FAIL first, ended or the time ran out, with `why`.
    bool waitReady(std::chrono::milliseconds limit, std::string& why) {
        const auto said = [](const std::string& l, const char* word) { return l.rfind(word, 0) == 0; };
        if (waitFor([&](const std::string& l) { return said(l, "READY") || said(l, "FAIL"); }, limit) &&
            said(lines.back(), "READY")) {
            return true;
        }
        why = (lines.empty() ? std::string() : lines.back()) + " " + errors().toStdString();
        return false;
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

// What the driver hands each worker: its store, the store's key file, the
// test node and its CA, and the worker's own random seed.
struct HarnessWorkerArgs {
    QString store;
    QString keyFile;
    std::string endpoint;
    QString caFile;
    std::uint64_t seed = 0;
};

// One line to the driver, flushed at once so that a kill cannot hold it back.
inline void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// A harness's main: started with "--worker <store> <key file> <endpoint> <CA> <seed>"
// it runs `worker` on the event loop; otherwise it runs `driver(kills, seed)`
// with "--kills N" (default `defaultKills`) and "--seed S" (default random).
template <class Worker, class Driver>
int killHarnessMain(int argc, char** argv, const char* title, int defaultKills, Worker worker, Driver driver) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 7 && args[1] == "--worker") {
        HarnessWorkerArgs w{args[2], args[3], args[4].toStdString(), args[5], args[6].toULongLong()};
        int code = 0;
        QTimer::singleShot(0, [&] {
            [](Worker run, HarnessWorkerArgs a, int& out) -> QCoro::Task<> {
                try {
                    out = co_await run(std::move(a));
                } catch (const std::exception& e) {
                    say(std::string("FAIL ") + nuv::printedText(e));
                    out = 2;
                }
                QCoreApplication::exit(out);
            }(worker, std::move(w), code);
        });
        return QCoreApplication::exec();
    }
    int kills = defaultKills;
    std::uint64_t seed = std::random_device()();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--kills") kills = args[i + 1].toInt();
        if (args[i] == "--seed") seed = args[i + 1].toULongLong();
    }
    std::printf("%s: seed %llu\n", title, static_cast<unsigned long long>(seed));
    try {
        return driver(kills, seed);
    } catch (const std::exception& e) {
        std::cerr << "FAILED: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace nuv::test
