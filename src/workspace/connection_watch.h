#pragma once
// Says within seconds when the connection of a live submission fails: at once
// when it closes, after a health check without answer when the node falls
// silent (and again when it answers). It tells the live submission and
// changes nothing of the submission itself.
//
//   Phase6bConnectionWatch watch(client, clock, live, std::chrono::seconds(5));
//   ... the runner follows its watch ...
//   watch.stop();           // the runner let go of the connection

#include "platform/clock.h"
#include "workspace/live_submission.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace nuv::rpc {
class RpcClient;
}

namespace nuv::workspace {

class Phase6bConnectionWatch {
public:
    // `every`: how often the node is asked for "system_health" (bounded as the
    // provider's check is); none: never, only a closing is said.
    Phase6bConnectionWatch(std::shared_ptr<rpc::RpcClient> client, platform::Clock& clock,
                           Phase6bLiveSubmission& live, std::optional<std::chrono::milliseconds> every);
    ~Phase6bConnectionWatch();
    Phase6bConnectionWatch(const Phase6bConnectionWatch&) = delete;
    Phase6bConnectionWatch& operator=(const Phase6bConnectionWatch&) = delete;

    // What happens to the connection from now on is no longer the
    // submission's; a check under way ends now rather than at its time.
    void stop();

private:
    struct Shared;
    static QCoro::Task<> check(std::weak_ptr<Shared> weak, std::chrono::milliseconds every);
    std::shared_ptr<Shared> s_;
};

}  // namespace nuv::workspace
