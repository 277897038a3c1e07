#pragma once
// What the side-by-side benchmarks share: repetitions interleaved by default,
// and each side's minimum and median.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace nuv::bench {

// The command line with random interleaving of the repetitions put first, so
// that a flag given on the command line still has the last word. The
// returned pointers stay valid for the program's run.
inline std::vector<char*> interleavedArgs(int argc, char** argv) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, interleave);
    return args;
}

struct MinMedian {
    double min = 0, median = 0;
};

// Of a non-empty sample.
inline MinMedian minMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t mid = v.size() / 2;
    return {v.front(), v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2};
}

}  // namespace nuv::bench
