// Runs a fuzz target once on every input it is given (files, or every file of
// a folder), as libFuzzer does with -runs=0: for builds without libFuzzer,
// such as the clang tree under AddressSanitizer and UndefinedBehaviorSanitizer.
// A fault aborts; so does an input that runs longer than its bound, which
// grows with the input's size (NUV_FUZZ_SECONDS_PER_INPUT seconds, default 10,
// plus as many again per 100 kB): the readers' cost is meant to be in
// proportion to the size, and one that is not would hold the window as long.
// Otherwise it prints how many inputs ran.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Clock = std::chrono::steady_clock;

// Aborts the process, naming the input, once an input outlives its deadline.
class Watchdog {
public:
    Watchdog() : thread_([this] { watch(); }) {}
    ~Watchdog() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_one();
        thread_.join();
    }

    void start(const std::string& input, Clock::duration bound) {
        {
            const std::lock_guard lock(mutex_);
            input_ = input;
            bound_ = bound;
            deadline_ = Clock::now() + bound;
            running_ = true;
        }
        changed_.notify_one();
    }
    void stop() {
        const std::lock_guard lock(mutex_);
        running_ = false;
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (!running_) {
                changed_.wait(lock);
            } else if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && running_ &&
                       Clock::now() >= deadline_) {
                const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound_).count();
                std::fprintf(stderr, "SLOW INPUT: %s ran longer than its bound of %lld s\n", input_.c_str(),
                             static_cast<long long>(seconds));
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string input_;
    Clock::duration bound_{};
    Clock::time_point deadline_{};
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

std::chrono::seconds secondsPerInput() {
    const char* given = std::getenv("NUV_FUZZ_SECONDS_PER_INPUT");
    const long seconds = given ? std::strtol(given, nullptr, 10) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 10);
}

bool runOne(const std::filesystem::path& path, Watchdog& watchdog) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
        return false;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::chrono::seconds base = secondsPerInput();
    watchdog.start(path.string(), base + base * std::int64_t(bytes.size() / 100'000));
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    watchdog.stop();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Watchdog watchdog;
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        std::vector<std::filesystem::path> inputs;
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg)) {
                if (entry.is_regular_file()) inputs.push_back(entry.path());
            }
        } else {
            inputs.push_back(arg);
        }
        std::sort(inputs.begin(), inputs.end());
        for (const auto& input : inputs) {
            if (!runOne(input, watchdog)) return 1;
            ++count;
        }
    }
    if (count == 0) {
        std::fprintf(stderr, "no inputs\n");
        return 1;
    }
    std::printf("ran %zu inputs\n", count);
    return 0;
}
