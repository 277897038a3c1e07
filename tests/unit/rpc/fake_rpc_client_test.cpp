// The recording fake that tests of the storage readers, services and engine
// rely on: it must answer as scripted and record what was asked.
#include "support/fake_rpc_client.h"

#include "rpc/rpc_checks.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace nuv::test {
namespace {

using namespace std::chrono_literals;
using rpc::Json;

// Scripted replies form a queue for each method: the first header request gets the result, the
// second the error. A handler given with scriptAlways answers any number of calls and sees their
// parameters.
TEST(FakeRpcClient, AnswersFromItsScriptAndRecordsEveryCall) {
    FakeRpcClient rpc;
    rpc.script("chain_getHeader", FakeReply::result(Json{{"number", "0x1a"}}));
    rpc.script("chain_getHeader", FakeReply::error(-32000, "header gone"));
    rpc.scriptAlways("state_getStorage", [](const Json& params) {
        // A null result stands for a storage key without a value, which optionalString below turns
        // into nothing.
        return params[0] == "0x3a636f6465" ? FakeReply::result("0x0061736d") : FakeReply::result(nullptr);
    });

    // Several in flight at once, answered from the event loop.
    auto first = rpc.request("chain_getHeader", Json::array(), 20s);
    auto second = rpc.call("chain_getHeader", Json::array({"0xff"}));
    auto code = rpc.call("state_getStorage", Json::array({"0x3a636f6465", "0xff"}));
    auto other = rpc.call("state_getStorage", Json::array({"0x00"}));
    // No reply is delivered before the event loop runs, so all four are still pending here.
    EXPECT_EQ(rpc.pendingCount(), 4u);

    EXPECT_EQ(runTask(std::move(first))["number"], "0x1a");
    // call() returns the scripted error inside its answer, where request() would throw it.
    EXPECT_EQ(runTask(std::move(second)).error->message, "header gone");
    EXPECT_EQ(rpc::requireString(runTask(std::move(code)), "state_getStorage(:code)"), "0x0061736d");
    EXPECT_FALSE(rpc::optionalString(runTask(std::move(other)), "state_getStorage").has_value());

    ASSERT_EQ(rpc.calls().size(), 4u);
    EXPECT_EQ(rpc.calls()[0].timeout, std::optional(20000ms));
    EXPECT_EQ(rpc.calls()[1].params, Json::array({"0xff"}));
    EXPECT_EQ(rpc.callsOf("state_getStorage").size(), 2u);
    EXPECT_THROW(runTask(rpc.request("system_chain")), std::logic_error);  // nothing scripted
}

TEST(FakeRpcClient, NeverAnsweringEndsByTimeOutOrDisconnect) {
    FakeRpcClient rpc;
    // Two replies are needed: the request that times out uses up the first, the one cut off by the
    // disconnect the second.
    rpc.script("state_getMetadata", FakeReply::never());
    rpc.script("state_getMetadata", FakeReply::never());
    // The delay of 200 ms lies beyond the 30 ms bound, so the answer exists but comes too late.
    rpc.script("system_health", FakeReply::result(Json::object()).after(200ms));
    EXPECT_THROW(runTask(rpc.request("state_getMetadata", Json::array(), 30ms)), rpc::RpcTimeoutError);
    EXPECT_THROW(runTask(rpc.request("system_health", Json::array(), 30ms)), rpc::RpcTimeoutError);

    std::vector<rpc::RpcClient::ConnectionState> states;
    QObject::connect(&rpc, &rpc::RpcClient::stateChanged, [&](auto s) { states.push_back(s); });
    auto hanging = rpc.request("state_getMetadata");
    runTask(rpc.disconnectFromNode());
    EXPECT_THROW(runTask(std::move(hanging)), rpc::RpcConnectionError);
    EXPECT_EQ(rpc.disconnectCount(), 1);
    EXPECT_EQ(states, std::vector{rpc::RpcClient::ConnectionState::disconnected});
    // The only scripted health reply was used up above, yet the error is that of the connection
    // and not the logic error for a missing script: the closed state is checked first.
    EXPECT_THROW(runTask(rpc.request("system_health")), rpc::RpcConnectionError);
}

TEST(FakeRpcClient, SubscriptionsGetEarlyAndLaterNotificationsAndUnsubscribe) {
    FakeRpcClient rpc;
    // "ready" is queued together with the subscription, so it must come out before the
    // notification sent afterwards.
    rpc.script("author_submitAndWatchExtrinsic", FakeReply::subscription("w1", {"ready"}));
    auto sub = runTask(rpc.subscribe(rpc::kExtrinsicWatch, Json::array({"0x01"})));
    rpc.notify("w1", Json{{"finalized", "0x02"}});
    EXPECT_EQ(runTask(sub->next(1s)), Json("ready"));
    EXPECT_EQ(runTask(sub->next(1s)), (Json{{"finalized", "0x02"}}));

    // No reply is scripted for the unwatch call: the fake answers it itself with true and still
    // records it.
    EXPECT_TRUE(runTask(sub->unsubscribe()));
    EXPECT_EQ(rpc.methods(), (std::vector<std::string>{"author_submitAndWatchExtrinsic", "author_unwatchExtrinsic"}));
    EXPECT_EQ(rpc.callsOf("author_unwatchExtrinsic")[0].params, Json::array({"w1"}));

    rpc.script("author_submitAndWatchExtrinsic", FakeReply::error(1010, "Invalid Transaction", "bad signature"));
    EXPECT_THROW(runTask(rpc.subscribe(rpc::kExtrinsicWatch, Json::array({"0x01"}))), rpc::RpcError);
    // An object cannot serve as a subscription id, so this successful answer is refused with
    // StateError.
    rpc.script("author_submitAndWatchExtrinsic", FakeReply::result(Json::object()));
    EXPECT_THROW(runTask(rpc.subscribe(rpc::kExtrinsicWatch, Json::array({"0x01"}))), StateError);
}

}  // namespace
}  // namespace nuv::test
