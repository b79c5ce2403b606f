// quillet-cli's claim passes against the simulator holding every answer
// kLatencyMs, as the publisher's services take from a player's machine:
//  - one account's pass, against the answers it waited for in a row (the
//    deepest request's depth, see sandbox::RecordedRequest::depth);
//  - the answers in a row from the start to the pass's first request;
//  - eight accounts with claim --all-accounts (--parallel 8 and the default
//    4) against one account's pass;
//  - the memory (PSS) of all quillet-cli processes at the peak of eight
//    accounts at once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sandbox/sandbox.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr int kLatencyMs = 30;

// The simulator and eight profiles (one per simulated account) in a folder of
// this run; quillet-cli finds them through the environment.
struct World {
    quillet::sandbox::Sandbox sb;
    int port = 0;
    fs::path dir;
    std::vector<std::string> names;

    World() {
        port = sb.start(0);
        sb.set_latency(kLatencyMs);
        dir = fs::temp_directory_path() / ("quillet_accounts_bench_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        const fs::path accounts = dir / "config" / "quillet" / "accounts";
        fs::create_directories(accounts);
        fs::create_directories(dir / "data");
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("QUILLET_DATA_HOME", (dir / "data").c_str(), 1);
        const auto qqs = sb.account_qqs();
        for (size_t k = 0; k < qqs.size() && k < 8; ++k) {
            names.push_back("acc" + std::to_string(k));
            const fs::path file = accounts / (names.back() + ".cookie");
            std::ofstream(file) << sb.account_cookie(qqs[k]) << "\n";
            ::chmod(file.c_str(), 0600);
        }
        std::ofstream(dir / "quillet.cfg") << "[net]\r\nstall_timeout_ms=10000\r\n";
    }
    ~World() {
        sb.stop();
        fs::remove_all(dir);
    }
    // A fresh day: nothing claimed yet, no request recorded.
    void new_day() {
        sb.reset();
        sb.clear_requests();
    }
    std::vector<std::string> cli(std::vector<std::string> args) const {
        std::vector<std::string> full{QUILLET_CLI_PATH,
                                      "--connect-to",
                                      "*=127.0.0.1:" + std::to_string(port),
                                      "--config",
                                      (dir / "quillet.cfg").string(),
                                      "--ledger-file",
                                      (dir / "data" / "bench.sqlite3").string()};
        full.insert(full.end(), args.begin(), args.end());
        return full;
    }
};

World& world() {
    static World w;
    return w;
}

// Proportional set size of a process, KiB (0 when it is gone).
long pss_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Pss:", 0) == 0) return std::strtol(line.c_str() + 4, nullptr, 10);
    return 0;
}

// The processes whose parent is pid (quillet-cli starts them from several
// threads: each thread lists its own).
std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "children");
        for (long child = 0; in >> child;) out.push_back(static_cast<pid_t>(child));
    }
    return out;
}

struct Run {
    int status = -1;
    double seconds = 0;
    double peak_pss_mib = 0;  // quillet-cli and its children together
};

// Runs quillet-cli to its end, its output discarded; with sample_memory the
// PSS of its process tree is read every 10 ms (a run of its own: the reading
// costs CPU the timed runs should not share).
Run run(const std::vector<std::string>& argv, bool sample_memory = false) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run r;
    const auto start = SteadyClock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return r;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    long peak = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, sample_memory ? WNOHANG : 0);
        if (done == pid) break;
        long total = pss_kib(pid);
        for (pid_t c : children_of(pid)) total += pss_kib(c);
        peak = std::max(peak, total);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peak_pss_mib = static_cast<double>(peak) / 1024.0;
    return r;
}

int deepest(const std::vector<quillet::sandbox::RecordedRequest>& requests) {
    int d = 0;
    for (const auto& r : requests) d = std::max(d, r.depth);
    return d;
}

// (a) One account's pass against its answers in a row; (b) the answers in a
// row from the start to the pass's first request.
void BM_OneAccountPassAt30ms(benchmark::State& state) {
    World& w = world();
    double ratio = 0, round_trips = 0, seconds = 0, in_a_row = 0;
    for (auto _ : state) {
        // The start-up alone: how many requests it makes before a pass.
        w.new_day();
        if (run(w.cli({"--account", w.names[0], "info"})).status != 0) {
            state.SkipWithError("info failed");
            return;
        }
        size_t start_up = 0;
        for (const auto& r : w.sb.requests())
            start_up += r.path != "/CommArticle/app/reg/gdate.php";

        w.new_day();
        const Run pass = run(w.cli({"--account", w.names[0], "claim"}));
        if (pass.status != 0) {
            state.SkipWithError("the pass failed");
            return;
        }
        const auto requests = w.sb.requests();
        // Every start-up request came before the pass's first one; the
        // pass's date was asked among them.
        size_t seen = 0;
        int first_claim_depth = 0;
        for (const auto& r : requests) {
            if (r.path == "/CommArticle/app/reg/gdate.php") continue;
            if (seen++ == start_up) {
                first_claim_depth = r.depth;
                break;
            }
        }
        in_a_row = deepest(requests);
        seconds = pass.seconds;
        ratio = pass.seconds / (in_a_row * kLatencyMs / 1000.0);
        round_trips = first_claim_depth;
        state.SetIterationTime(pass.seconds);
    }
    state.counters["ratio"] = ratio;
    state.counters["round_trips"] = round_trips;
    state.counters["answers_in_a_row"] = in_a_row;
    state.counters["seconds"] = seconds;
}
BENCHMARK(BM_OneAccountPassAt30ms)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// (c) Eight accounts with --all-accounts against one account's pass; (d)
// their peak memory at --parallel 8.
void BM_EightAccountsAt30ms(benchmark::State& state) {
    World& w = world();
    const int parallel = static_cast<int>(state.range(0));
    double ratio = 0, peak = 0, one_seconds = 0, all_seconds = 0;
    for (auto _ : state) {
        w.new_day();
        const Run one = run(w.cli({"--account", w.names[0], "claim"}));
        const std::vector<std::string> all_args{"claim", "--all-accounts", "--parallel",
                                                std::to_string(parallel)};
        w.new_day();
        const Run all = run(w.cli(all_args));
        w.new_day();
        const Run sampled = run(w.cli(all_args), true);
        if (one.status != 0 || all.status != 0 || sampled.status != 0) {
            state.SkipWithError("a pass failed");
            return;
        }
        one_seconds = one.seconds;
        all_seconds = all.seconds;
        ratio = all.seconds / one.seconds;
        peak = sampled.peak_pss_mib;
        state.SetIterationTime(all.seconds);
    }
    state.counters["ratio"] = ratio;
    state.counters["pss_mib"] = peak;
    state.counters["one_seconds"] = one_seconds;
    state.counters["all_seconds"] = all_seconds;
}
BENCHMARK(BM_EightAccountsAt30ms)
    ->ArgName("parallel")
    ->Arg(8)
    ->Arg(4)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
