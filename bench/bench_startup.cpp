// Launch to mapped: the time from starting a window program to the X server mapping its
// top-level window, for the desktop window and for a bare Qt window with an OpenGL view,
// run in turn. Each run is a fresh process, killed once mapped. Needs an X server: run it
// through tests/desktop/xvfb.sh.
//
// One connection to the X server is held for the whole run: an X server started without
// -noreset resets when its last client leaves, and a connection opened during the reset is
// refused. A launch that fails is tried again; one that keeps failing ends the run with the
// reason, because the benchmark library cannot take an error within a repetition (it aborts
// computing the statistics, or crashes when the first repetition has one).
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

Display* display = nullptr;

// Seconds from the spawn to the first MapNotify of a new top-level window, or < 0 (why in
// *failure).
double launchToMapped(const char* program, const char** failure) {
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);  // drop what earlier runs left
    char* argv[] = {const_cast<char*>(program), nullptr};
    const double start = now();
    pid_t child = 0;
    if (posix_spawn(&child, program, nullptr, nullptr, argv, environ) != 0) {
        *failure = "the program could not be started";
        return -1;
    }
    double mapped = -1;
    bool exited = false;
    int status = 0;
    const int fd = ConnectionNumber(display);
    while (mapped < 0 && !exited && now() - start < 20) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
                mapped = now() - start;
                break;
            }
        }
        if (mapped >= 0) break;
        exited = waitpid(child, &status, WNOHANG) == child;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval wait{0, 10000};
        select(fd + 1, &set, nullptr, nullptr, &wait);
    }
    if (!exited) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    if (mapped < 0) *failure = exited ? "the program ended before its window was mapped" : "the window was not mapped within 20 s";
    return mapped;
}

// Seconds from launch to mapped; a launch that fails is tried again, and one that keeps
// failing ends the run with the reason.
double timedLaunch(const char* program) {
    constexpr int kTries = 3;
    const char* failure = nullptr;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        const double seconds = launchToMapped(program, &failure);
        if (seconds >= 0) return seconds;
        std::fprintf(stderr, "%s, try %d of %d: %s\n", program, attempt, kTries, failure);
    }
    std::exit(1);
}

void launch(benchmark::State& state, const char* program) {
    for (auto _ : state) state.SetIterationTime(timedLaunch(program));
}

// The program and the bare window launched in pairs, in turn which goes first: the time is
// the program's, "over_bare" the mean of its time over the bare window's in each pair. Both
// of a pair meet the same load on the machine, so the ratio holds still where the times
// drift from run to run.
void pairedWithBare(benchmark::State& state, const char* program) {
    double ratios = 0;
    bool bareFirst = true;
    for (auto _ : state) {
        double bare = bareFirst ? timedLaunch(BARE_WINDOW) : 0;
        const double seconds = timedLaunch(program);
        if (!bareFirst) bare = timedLaunch(BARE_WINDOW);
        bareFirst = !bareFirst;
        ratios += seconds / bare;
        state.SetIterationTime(seconds);
    }
    state.counters["over_bare"] = benchmark::Counter(ratios, benchmark::Counter::kAvgIterations);
}

void BM_Orvex(benchmark::State& state) { launch(state, ORVEX_WINDOW); }
void BM_BareQtOpenGL(benchmark::State& state) { launch(state, BARE_WINDOW); }
void BM_OrvexPairedWithBare(benchmark::State& state) { pairedWithBare(state, ORVEX_WINDOW); }

}  // namespace

// ORVEX_WINDOW_OTHER=PATH adds a third window, e.g. an older build, timed in the same run,
// alone and paired with the bare window.
int main(int argc, char** argv) {
    static std::string other;
    if (const char* path = std::getenv("ORVEX_WINDOW_OTHER")) other = path;
    std::vector<benchmark::internal::Benchmark*> all{
        benchmark::RegisterBenchmark("BM_Orvex", BM_Orvex),
        benchmark::RegisterBenchmark("BM_BareQtOpenGL", BM_BareQtOpenGL),
        benchmark::RegisterBenchmark("BM_OrvexPairedWithBare", BM_OrvexPairedWithBare)};
    if (!other.empty()) {
        all.push_back(benchmark::RegisterBenchmark("BM_Other", [](benchmark::State& state) { launch(state, other.c_str()); }));
        all.push_back(benchmark::RegisterBenchmark(
            "BM_OtherPairedWithBare", [](benchmark::State& state) { pairedWithBare(state, other.c_str()); }));
    }
    for (auto* b : all) b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "bench_startup: no X server (run it through tests/desktop/xvfb.sh)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    XCloseDisplay(display);
    benchmark::Shutdown();
    return 0;
}
