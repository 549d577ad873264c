// Frames of the whole picture against their floor. The plug-in (liborvex.so beside this
// program) draws a molecule built with its own commands on the OpenGL device (Mesa's software
// renderer here) at the default 574 × 423 pixels; one of its frames is captured and replayed
// straight on OpenGL (FrameFloor) in the same context. Each iteration times one frame of each,
// both read back so that the driver has finished them, so the ratio is measured under the same
// load. Pacing times the device's frames with and without its flushes within a frame, one
// of each per iteration. Memory1000Frames draws as orvex-run does (each frame waited for,
// none read back) and reports the resident memory after 10 and after 1,000 frames. DragFull
// and DragDraft time the frames of a drag without and with drag drafts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FrameCapture.h"
#include "FrameFloor.h"
#include "ThisProcess.h"
#include "engine/Engine.h"
#include "engine/PluginLoader.h"
#include "engine/Session.h"
#include "engine/Utf16.h"
#include "gl/GLDevice.h"
#include "gl/HeadlessContext.h"

namespace fs = std::filesystem;

namespace {

// An alkane-like chain: carbons ceil(n / 3) long, filled up with hydrogens until there are n
// atoms. The chain's carbons keep the indices 0, 1, ... while hydrogens are added.
void buildChain(vireo::Session& session, int atoms) {
    const int carbons = (atoms + 2) / 3;
    session.command("addatom", "-1:5");
    for (int i = 1; i < carbons; ++i) session.command("addatom", std::to_string(i - 1) + ":5");
    int count = carbons;
    for (int i = 0; i < carbons && count < atoms; ++i) {
        const int room = (i == 0 || i == carbons - 1) ? 3 : 2;
        for (int h = 0; h < room && count < atoms; ++h, ++count) session.command("addatom", std::to_string(i) + ":0");
    }
}

// Pictures on, a capture in front of the OpenGL device from the first atom on (the spheres
// keep the device they were made on), the plug-in loaded with the shipped cloud meshes, a
// molecule of `atoms` atoms in `style`, fitted. Skips the benchmark when any of it fails.
class Scene {
public:
    Scene(benchmark::State& state, const char* style, int atoms) {
        vireo::Engine& engine = vireo::Engine::instance();
        engine.reset();
        std::string error;
        if (!engine.enablePictures(&error)) {
            state.SkipWithError(("no OpenGL through EGL: " + error).c_str());
            return;
        }
        capture_ = std::make_unique<FrameCapture>(engine.device());
        engine.setDevice(capture_.get());
        engine.owner().setProperty("clouds", vireo::utf8ToUtf16((here() / "assets" / "clouds").string() + "/"));
        if (!loader_.load((here() / "liborvex.so").string())) {
            state.SkipWithError(("cannot load the plug-in: " + loader_.error()).c_str());
            return;
        }
        session_ = std::make_unique<vireo::Session>(loader_);
        if (!session_->start(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        buildChain(*session_, atoms);
        session_->command(style, "");
        session_->command("fit", "");
        // The fit lands in the first frame; the device's buffers settle in the second.
        for (int i = 0; i < 3; ++i) session_->frame();
        ready_ = true;
    }
    ~Scene() {
        if (session_) session_->stop();
        session_.reset();
        vireo::Engine::instance().reset();
    }
    bool ready() const { return ready_; }
    vireo::Session& session() { return *session_; }
    FrameCapture& capture() { return *capture_; }

private:
    vireo::PluginLoader loader_;
    std::unique_ptr<FrameCapture> capture_;
    std::unique_ptr<vireo::Session> session_;
    bool ready_ = false;
};

void framesAgainstFloor(benchmark::State& state, const char* style) {
    vireo::Engine& engine = vireo::Engine::instance();
    const int atoms = static_cast<int>(state.range(0));
    Scene scene(state, style, atoms);
    if (!scene.ready()) return;

    scene.capture().arm();
    scene.session().frame();
    scene.capture().disarm();
    const std::vector<std::uint8_t> picture = engine.readPixels();
    const int width = engine.pictures()->width(), height = engine.pictures()->height();
    FrameFloor floor(scene.capture(), vireo::Pictures::kLightDirection);
    // The floor is paced as the device is.
    const int drawsPerFlush = static_cast<vireo::GLDevice*>(engine.pictures()->device())->drawsPerFlush();
    const auto floorFrame = [&] {
        floor.draw(width, height, vireo::HeadlessContext::kBackground, drawsPerFlush);
        return engine.readPixels();
    };
    // The floor must draw what the frame drew: count the pixels where the two differ.
    const std::vector<std::uint8_t> floorPicture = floorFrame();
    std::size_t differing = 0;
    for (std::size_t i = 0; i + 3 < picture.size() && picture.size() == floorPicture.size(); i += 4)
        if (picture[i] != floorPicture[i] || picture[i + 1] != floorPicture[i + 1] ||
            picture[i + 2] != floorPicture[i + 2])
            ++differing;
    if (picture.size() != floorPicture.size()) differing = picture.size() / 4;

    using Clock = std::chrono::steady_clock;
    double frameSeconds = 0, floorSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.session().frame();
        benchmark::DoNotOptimize(engine.readPixels());
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(floorFrame());
        const auto t2 = Clock::now();
        const double frame = std::chrono::duration<double>(t1 - t0).count();
        frameSeconds += frame;
        floorSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(frame);
    }
    std::size_t triangles = 0;
    for (const CapturedDraw& d : scene.capture().draws())
        if (d.type == D3DPT_TRIANGLELIST || d.type == D3DPT_TRIANGLESTRIP || d.type == D3DPT_TRIANGLEFAN)
            triangles += d.primitiveCount;
    const double n = double(state.iterations());
    state.counters["floor_ms"] = n > 0 ? floorSeconds / n * 1000.0 : 0.0;
    state.counters["ratio"] = floorSeconds > 0 ? frameSeconds / floorSeconds : 0.0;
    state.counters["draws"] = double(scene.capture().draws().size());
    state.counters["triangles"] = double(triangles);
    state.counters["floor_diff_px"] = double(differing);
}

// The same frames with the device's flush every few dozen draws and with none, one of each
// per iteration, so that both see the same load.
void pacing(benchmark::State& state, const char* style) {
    vireo::Engine& engine = vireo::Engine::instance();
    Scene scene(state, style, static_cast<int>(state.range(0)));
    if (!scene.ready()) return;
    auto* device = static_cast<vireo::GLDevice*>(engine.pictures()->device());
    using Clock = std::chrono::steady_clock;
    const auto timed = [&](int drawsPerFlush) {
        device->setDrawsPerFlush(drawsPerFlush);
        const auto t0 = Clock::now();
        scene.session().frame();
        benchmark::DoNotOptimize(engine.readPixels());
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    double paced = 0, unpaced = 0;
    for (auto _ : state) {
        const double p = timed(vireo::GLDevice::kDrawsPerFlush);
        unpaced += timed(0);
        paced += p;
        state.SetIterationTime(p);
    }
    device->setDrawsPerFlush(vireo::GLDevice::kDrawsPerFlush);
    const double n = double(state.iterations());
    state.counters["unpaced_ms"] = n > 0 ? unpaced / n * 1000.0 : 0.0;
    state.counters["paced_over_unpaced"] = unpaced > 0 ? paced / unpaced : 0.0;
}

// Frames while the pointer drags the molecule round (the host's drag rotation follows it), each
// read back, with drag drafts asked for ("dragdraft 1") or not; then the frame after the
// release, timed from the release to its pixels read back.
void dragFrames(benchmark::State& state, bool drafts) {
    vireo::Engine& engine = vireo::Engine::instance();
    Scene scene(state, "ballandstics", static_cast<int>(state.range(0)));
    if (!scene.ready()) return;
    vireo::Session& session = scene.session();
    session.command("dragdraft", drafts ? "1" : "0");
    int x = 100;
    session.pointerDown(x, 200);
    session.pointerMove(++x, 200);
    session.frame();
    scene.capture().arm();
    session.frame();
    scene.capture().disarm();
    std::size_t triangles = 0;
    for (const CapturedDraw& d : scene.capture().draws())
        if (d.type == D3DPT_TRIANGLELIST || d.type == D3DPT_TRIANGLESTRIP) triangles += d.primitiveCount;

    using Clock = std::chrono::steady_clock;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        session.pointerMove(100 + (++x % 300), 200);
        session.frame();
        benchmark::DoNotOptimize(engine.readPixels());
        const double frame = std::chrono::duration<double>(Clock::now() - t0).count();
        seconds += frame;
        state.SetIterationTime(frame);
    }
    const auto t0 = Clock::now();
    session.pointerUp();
    session.frame();
    benchmark::DoNotOptimize(engine.readPixels());
    state.counters["release_to_rest_ms"] = std::chrono::duration<double>(Clock::now() - t0).count() * 1000.0;
    state.counters["fps"] = seconds > 0 ? double(state.iterations()) / seconds : 0.0;
    state.counters["triangles"] = double(triangles);
}

void memoryOverFrames(benchmark::State& state) {
    vireo::Engine& engine = vireo::Engine::instance();
    Scene scene(state, "ballandstics", static_cast<int>(state.range(0)));
    if (!scene.ready()) return;
    double after10 = 0, after1000 = 0;
    for (auto _ : state) {
        for (int i = 1; i <= 1000; ++i) {
            scene.session().frame();
            engine.pictures()->waitForFrame();
            if (i == 10) after10 = residentMegabytes();
        }
        after1000 = residentMegabytes();
    }
    state.counters["rss_mb_10"] = after10;
    state.counters["rss_mb_1000"] = after1000;
}

void BM_WireFrame(benchmark::State& state) { framesAgainstFloor(state, "wireframe"); }
void BM_BallsAndSticks(benchmark::State& state) { framesAgainstFloor(state, "ballandstics"); }
void BM_FullModel(benchmark::State& state) { framesAgainstFloor(state, "fullmodel"); }
void BM_Clouds(benchmark::State& state) { framesAgainstFloor(state, "showclouds"); }
void BM_Effects(benchmark::State& state) { framesAgainstFloor(state, "showeffects"); }
void BM_Memory1000Frames(benchmark::State& state) { memoryOverFrames(state); }
void BM_DragFull(benchmark::State& state) { dragFrames(state, false); }
void BM_DragDraft(benchmark::State& state) { dragFrames(state, true); }
void BM_PacingBallsAndSticks(benchmark::State& state) { pacing(state, "ballandstics"); }
void BM_PacingClouds(benchmark::State& state) { pacing(state, "showclouds"); }

#define FRAME_SIZES ->Arg(20)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseManualTime()
BENCHMARK(BM_WireFrame) FRAME_SIZES;
BENCHMARK(BM_BallsAndSticks) FRAME_SIZES;
BENCHMARK(BM_FullModel) FRAME_SIZES;
BENCHMARK(BM_Clouds) FRAME_SIZES;
BENCHMARK(BM_Effects) FRAME_SIZES;
BENCHMARK(BM_PacingBallsAndSticks)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PacingClouds)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DragFull)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DragDraft)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Memory1000Frames)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
