#pragma once
// The local test node for the benchmarks that talk to a chain: main() starts
// it, connects, makes the chain API root, lets the program ready the chain,
// and runs the registered benchmarks with it in `benchNode`.
//
//   int main(int argc, char** argv) {
//       return nuv::bench::runWithDevnode(argc, argv, "bench_x", [](nuv::bench::BenchNode& node) {
//           nuv::test::Devnode::control(*node.client, "dev_produceBlocks", {{"count", 10}});
//       });
//   }
//
// Starts its own devnode (tools/devnode, needs Node.js and its npm packages).

#include "nuv/nuv.h"
#include "support/devnode_fixture.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>

namespace nuv::bench {

struct BenchNode {
    std::unique_ptr<test::Devnode> devnode;
    std::shared_ptr<rpc::RpcClient> client;
    std::shared_ptr<const Nuv> api;
    // The best block once the chain was readied.
    std::uint32_t best = 0;
};

// The node while the benchmarks run.
inline BenchNode* benchNode = nullptr;

inline int runWithDevnode(int argc, char** argv, const char* name, const std::function<void(BenchNode&)>& prepare,
                          benchmark::BenchmarkReporter* reporter = nullptr) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        BenchNode started;
        started.devnode = std::make_unique<test::Devnode>();
        started.client = started.devnode->connect();
        started.api = std::make_shared<const Nuv>(*started.client);
        if (prepare) prepare(started);
        // One read before timing starts: the connection is open, the best block known.
        started.best = test::runTask(started.api->queries.system.number(), std::chrono::seconds(30));
        benchNode = &started;
        if (reporter) {
            benchmark::RunSpecifiedBenchmarks(reporter);
        } else {
            benchmark::RunSpecifiedBenchmarks();
        }
        benchNode = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace nuv::bench
