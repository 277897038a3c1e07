/*
 * Checks the in-memory secure store and the fake clock that lets coroutine tests pass time without
 * waiting.
 */
#include "platform/secure_store.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using nuv::platform::MemorySecureStore;
using nuv::test::runTask;

TEST(MemorySecureStoreTest, WriteReadAndDeleteByWritingNoValue) {
    MemorySecureStore store;
    EXPECT_EQ(runTask(store.read("k")), std::nullopt);
    runTask(store.writeAll({{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(runTask(store.read("a")), "1");
    runTask(store.write("a", std::nullopt));
    EXPECT_EQ(runTask(store.read("a")), std::nullopt);
    EXPECT_EQ(runTask(store.read("b")), "2");
}

QCoro::Task<int> sleepThenReturn(nuv::test::FakeClock& clock) {
    co_await clock.sleep(std::chrono::seconds(6));
    co_return 7;
}

TEST(FakeClockTest, SleepCompletesOnlyWhenTimeReachesItsDeadline) {
    nuv::test::FakeClock clock;
    bool done = false;
    // The clock and flag are parameters, not captures: the coroutine keeps its parameters, while
    // the temporary lambda is gone after this statement.
    auto driver = [](nuv::test::FakeClock& c, bool& flag) -> QCoro::Task<> {
        co_await sleepThenReturn(c);
        flag = true;
    }(clock, done);
    // Five of the six seconds leave the sleeper suspended; one more lands exactly on the deadline,
    // which is enough.
    clock.advance(std::chrono::seconds(5));
    EXPECT_FALSE(done);
    clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(done);
}

}  // namespace
