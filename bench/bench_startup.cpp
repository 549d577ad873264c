// Launch to mapped: the time from starting a window program to the X server mapping its
// top-level window, for the desktop window and for a bare Qt window with an OpenGL view,
// run in turn. Each run is a fresh process, killed once mapped. Needs an X server: run it
// through tests/desktop/xvfb.sh.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <csignal>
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

// Seconds from the spawn to the first MapNotify of a new top-level window, or < 0.
double launchToMapped(Display* display, const char* program) {
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);  // drop what earlier runs left
    char* argv[] = {const_cast<char*>(program), nullptr};
    const double start = now();
    pid_t child = 0;
    if (posix_spawn(&child, program, nullptr, nullptr, argv, environ) != 0) return -1;
    double mapped = -1;
    const int fd = ConnectionNumber(display);
    while (mapped < 0 && now() - start < 20) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
                mapped = now() - start;
                break;
            }
        }
        if (mapped >= 0) break;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval wait{0, 10000};
        select(fd + 1, &set, nullptr, nullptr, &wait);
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return mapped;
}

void launch(benchmark::State& state, const char* program) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        state.SkipWithError("no X server (run through tests/desktop/xvfb.sh)");
        return;
    }
    for (auto _ : state) {
        const double seconds = launchToMapped(display, program);
        if (seconds < 0) {
            state.SkipWithError("the window was not mapped within 20 s");
            break;
        }
        state.SetIterationTime(seconds);
    }
    XCloseDisplay(display);
}

void BM_Orvex(benchmark::State& state) { launch(state, ORVEX_WINDOW); }
void BM_BareQtOpenGL(benchmark::State& state) { launch(state, BARE_WINDOW); }

}  // namespace

// ORVEX_WINDOW_OTHER=PATH adds a third window, e.g. an older build, timed in the same run.
int main(int argc, char** argv) {
    static std::string other;
    if (const char* path = std::getenv("ORVEX_WINDOW_OTHER")) other = path;
    auto* orvex = benchmark::RegisterBenchmark("BM_Orvex", BM_Orvex);
    auto* bare = benchmark::RegisterBenchmark("BM_BareQtOpenGL", BM_BareQtOpenGL);
    std::vector<benchmark::internal::Benchmark*> all{orvex, bare};
    if (!other.empty())
        all.push_back(benchmark::RegisterBenchmark("BM_Other", [](benchmark::State& state) { launch(state, other.c_str()); }));
    for (auto* b : all) b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
