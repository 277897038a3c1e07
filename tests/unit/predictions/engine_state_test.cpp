#include "predictions/engine_state.h"
#include "predictions/lifecycle_record.h"

#include "support/run_task.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <QCoroTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine_state_test {

namespace {

using namespace nuv::predictions;
using nuv::test::runTask;
using namespace std::chrono_literals;

QCoro::Task<> pause(std::chrono::milliseconds delay) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

// Records its start and end; fails when asked to.
QCoro::Task<> step(SerialChain& chain, std::shared_ptr<std::vector<std::string>> log, std::string name,
                   std::chrono::milliseconds delay, bool fail) {
    auto turn = co_await chain.enter();
    log->push_back(name + " start");
    co_await pause(delay);
    log->push_back(name + " end");
    if (fail) throw nuv::StateError(name + " failed");
}

QCoro::Task<> all(std::vector<QCoro::Task<>> tasks, std::shared_ptr<std::vector<std::string>> errors) {
    for (auto& task : tasks) {
        try {
            co_await std::move(task);
        } catch (const std::exception& e) {
            errors->push_back(e.what());
        }
    }
}

TEST(SerialChainTest, TurnsRunOneAtATimeInCallOrderAndAFailureDoesNotBlock) {
    SerialChain chain;
    auto log = std::make_shared<std::vector<std::string>>();
    auto errors = std::make_shared<std::vector<std::string>>();
    std::vector<QCoro::Task<>> tasks;
    tasks.push_back(step(chain, log, "a", 20ms, false));
    tasks.push_back(step(chain, log, "b", 1ms, true));
    tasks.push_back(step(chain, log, "c", 5ms, false));
    EXPECT_FALSE(chain.idle());
    runTask(all(std::move(tasks), errors));
    EXPECT_EQ(*log, (std::vector<std::string>{"a start", "a end", "b start", "b end", "c start", "c end"}));
    EXPECT_EQ(*errors, std::vector<std::string>{"b failed"});
    EXPECT_TRUE(chain.idle());
}

QCoro::Task<> join(SingleFlight& flight, std::shared_ptr<int> runs, std::shared_ptr<std::vector<std::string>> seen,
                   bool fail) {
    try {
        std::function<QCoro::Task<>()> write = [runs, fail]() -> QCoro::Task<> {
            ++*runs;
            co_await pause(10ms);
            if (fail) throw nuv::StateError("write failed");
        };
        co_await flight.run(std::move(write));
        seen->push_back("ok");
    } catch (const std::exception& e) {
        seen->push_back(e.what());
    }
}

TEST(SingleFlightTest, ConcurrentCallersShareOneRunAndItsOutcome) {
    for (const bool fail : {false, true}) {
        SingleFlight flight;
        auto runs = std::make_shared<int>(0);
        auto seen = std::make_shared<std::vector<std::string>>();
        std::vector<QCoro::Task<>> tasks;
        tasks.push_back(join(flight, runs, seen, fail));
        tasks.push_back(join(flight, runs, seen, fail));
        EXPECT_TRUE(flight.inFlight());
        runTask(all(std::move(tasks), std::make_shared<std::vector<std::string>>()));
        EXPECT_EQ(*runs, 1);
        EXPECT_EQ(seen->size(), 2u);
        for (const auto& s : *seen) EXPECT_EQ(s, fail ? "write failed" : "ok");
        // A call after the flight landed starts a new one.
        runTask(join(flight, runs, seen, false));
        EXPECT_EQ(*runs, 2);
    }
}

TEST(ActiveIntentsTest, AdmitsOneLiveSubmissionAndReleasesItsKeyOnEveryWayOut) {
    ActiveIntents active;
    {
        auto lease = active.admit("nuv-intent-v1:aaaa");
        EXPECT_TRUE(active.contains("nuv-intent-v1:aaaa"));
        EXPECT_THROW((void)active.admit("nuv-intent-v1:bbbb"), DuplicateSubmissionException);
        try {
            auto moved = std::move(lease);
            throw std::runtime_error("submission failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_TRUE(active.empty());
    }
    auto again = active.admit("nuv-intent-v1:bbbb");
    again.release();
    again.release();
    EXPECT_TRUE(active.empty());
}

}  // namespace

}  // namespace engine_state_test
