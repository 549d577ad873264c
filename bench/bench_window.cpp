// Frames per second of the window's view while a drag turns a 100- or 200-atom molecule:
// the real view widget, pointer events through the engine's drag rotation, each frame
// painted and put on screen (no read-back). Drafts are what a drag draws; "Rest" is the
// full-quality frame once the pointer rests. The view's drafts tell the plug-in ("dragdraft"),
// which then draws coarser spheres and links.
// release_to_rest_ms is the time from the release to the full frame drawn after it. Needs an
// X server: run it through tests/desktop/xvfb.sh.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <memory>
#include <string>

#include "desktop/MoleculeView.h"

using orvex::desktop::MoleculeView;

namespace {

// An alkane-like chain: carbons ceil(n / 3) long, filled up with hydrogens to n atoms.
void buildChain(MoleculeView& view, int atoms) {
    const int carbons = (atoms + 2) / 3;
    view.command("addatom", "-1:5");
    for (int i = 1; i < carbons; ++i) view.command("addatom", std::to_string(i - 1) + ":5");
    int count = carbons;
    for (int i = 0; i < carbons && count < atoms; ++i) {
        const int room = (i == 0 || i == carbons - 1) ? 3 : 2;
        for (int h = 0; h < room && count < atoms; ++h, ++count) view.command("addatom", std::to_string(i) + ":0");
    }
}

void send(MoleculeView& view, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

void rotate(benchmark::State& state, bool draft) {
    auto view = std::make_unique<MoleculeView>();
    view->resize(800, 600);
    view->show();
    // The plug-in starts once the event loop runs after the first frame.
    if (!QTest::qWaitForWindowExposed(view.get()) || !QTest::qWaitFor([&] { return view->running(); }, 5000)) {
        state.SkipWithError("the view could not start (no X server or no OpenGL)");
        return;
    }
    const int atoms = static_cast<int>(state.range(0));
    buildChain(*view, atoms);
    view->command("ballandstics");
    view->command("fit");
    QPoint at(100, 300);
    send(*view, QEvent::MouseButtonPress, at, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        at.setX(100 + (++step % 400));
        send(*view, QEvent::MouseMove, at, Qt::LeftButton);
        if (!draft) {
            state.PauseTiming();
            QTest::qWait(MoleculeView::kRestMs + 20);  // the pointer rests: full quality again
            state.ResumeTiming();
        }
        // As the window does it: update() on input, the frame when the event loop gets to it.
        const std::uint64_t before = view->framesDrawn();
        view->update();
        while (view->framesDrawn() == before) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const bool drafting = view->drafting();
    const std::uint64_t before = view->framesDrawn();
    QElapsedTimer released;
    released.start();
    send(*view, QEvent::MouseButtonRelease, at, Qt::NoButton);
    while (view->framesDrawn() == before) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.counters["release_to_rest_ms"] = double(released.nsecsElapsed()) / 1e6;
    state.counters["draft"] = drafting ? 1 : 0;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["atoms"] = atoms;
    state.counters["viewWidth"] = view->width();
}

void BM_DragDraft(benchmark::State& state) { rotate(state, true); }
void BM_DragRest(benchmark::State& state) { rotate(state, false); }

BENCHMARK(BM_DragDraft)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DragRest)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    MoleculeView::prepareApplication();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
