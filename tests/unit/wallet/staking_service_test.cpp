// The staking service's cache of nomination targets.

#include "platform/secure_store.h"
#include "support/deep_json.h"
#include "support/run_task.h"
#include "support/wallet_test_support.h"
#include "wallet/staking_service.h"

#include <gtest/gtest.h>

namespace staking_service_test {

namespace {

using nuv::test::kDevAddress;
using nuv::test::runTask;
using nuv::wallet::StakingService;

// A number in an array is kept as its text, so ["a", 12, "b"] loads as a, 12 and b, while an
// element nested too deeply costs the whole list, "a" included.
TEST(StakingServiceTest, TheTargetCacheReadsOnlyArraysAndWritesEachTargetOnce) {
    nuv::platform::MemorySecureStore store;
    const std::string key = "staking_nomination_targets_v1:" + kDevAddress;
    EXPECT_EQ(StakingService::nominationCacheKey(kDevAddress), key);
    const auto load = [&] { return runTask(StakingService::loadCachedNominationTargets(store, kDevAddress)); };
    // Nothing is stored under the key yet: a missing value reads as an empty list, not as a
    // failure.
    EXPECT_TRUE(load().empty());
    const struct {
        std::string stored;
        std::vector<std::string> expected;
    } cases[] = {
        {"", {}},
        {"not json", {}},
        {R"({"targets": ["a"]})", {}},
        {R"("a")", {}},
        {R"(["a", 12, "b"])", {"a", "12", "b"}},
        {R"(["a", )" + nuv::test::nestedArrays() + "]", {}},
    };
    // Created before the loop so that it catches what the loads log; the check afterwards asks for
    // one mention, not one for each bad text.
    nuv::test::LogCapture log;
    for (const auto& c : cases) {
        store.seed(key, c.stored);
        EXPECT_EQ(load(), c.expected) << c.stored;
    }
    EXPECT_TRUE(log.mentions("STAKING: cached nomination targets decode failed: "));

    // Six items go in and three come out, in the order they were first seen.
    runTask(StakingService::saveCachedNominationTargets(store, kDevAddress, {"a", " ", "", "a", " b ", "c"}));
    EXPECT_EQ(store.values().at(key), R"(["a"," b ","c"])") << "blanks and later duplicates dropped, items untrimmed";
}

}  // namespace

}  // namespace staking_service_test
