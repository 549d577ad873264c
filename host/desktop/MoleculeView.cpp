#include "desktop/MoleculeView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QPainterPath>
#include <QSurfaceFormat>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/PluginLoader.h"
#include "engine/Session.h"
#include "engine/Utf16.h"

namespace orvex::desktop {
namespace {

// The first of the places a build or an installation puts it.
QString firstExisting(const QStringList& candidates) {
    for (const QString& c : candidates)
        if (QFileInfo::exists(c)) return c;
    // With none present the first is returned all the same, so the failure shows when the path is
    // used. The list must not be empty.
    return candidates.first();
}

QString pluginPath() {
    const QByteArray override = qgetenv("ORVEX_PLUGIN");
    if (!override.isEmpty()) return QString::fromLocal8Bit(override);
    const QString here = QCoreApplication::applicationDirPath();
    return firstExisting({here + "/liborvex.so", here + "/../lib/orvex/liborvex.so"});
}

QString cloudsFolder() {
    const QString here = QCoreApplication::applicationDirPath();
    // cleanPath strips a trailing slash, so it is added afterwards.
    return QDir::cleanPath(firstExisting({here + "/assets/clouds", here + "/../share/orvex/clouds"})) + "/";
}

}  // namespace

void MoleculeView::prepareApplication() {
    // Single-sampled: the view multisamples into a framebuffer of its own, except in drafts.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
}

MoleculeView::MoleculeView(QWidget* parent) : QOpenGLWidget(parent) {
    setObjectName(QStringLiteral("moleculeView"));
    setMouseTracking(true);  // the hover highlight follows the pointer
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 150);
    rest_.setSingleShot(true);
    connect(&rest_, &QTimer::timeout, this, [this] {
        setDraft(false);
        update();
    });
}

// Done here, not left to the members' destructors, because makeCurrent needs the widget's context,
// which the base class still holds at this point.
MoleculeView::~MoleculeView() { stop(); }

bool MoleculeView::running() const { return session_ != nullptr && session_->started(); }

// Qt draws the first frame before it maps the window; loading the plug-in and its meshes
// and drawing its first scene wait until the event loop runs, so the window maps at once.
void MoleculeView::initializeGL() {
    QTimer::singleShot(0, this, [this] {
        makeCurrent();
        start();
        doneCurrent();
        if (!failure_.isEmpty()) emit failed(failure_);
        update();
    });
}

// Each early return leaves a reason in failure_ and no session, so running() stays false and later
// commands keep queuing.
void MoleculeView::start() {
    vireo::Engine& engine = vireo::Engine::instance();
    applyViewportSize();
    std::string error;
    // Both callbacks are evaluated when the engine calls them. picture() can therefore redirect
    // drawing by setting targetFbo_, and the widget's own framebuffer, which Qt recreates on
    // resize, is looked up afresh.
    vireo::HostSurface surface{
        [this] {
            makeCurrent();
            return context() != nullptr;
        },
        [this] { return targetFbo_ != 0 ? targetFbo_ : unsigned(defaultFramebufferObject()); }};
    if (!engine.enablePictures(std::move(surface), &error)) {
        failure_ = tr("The view cannot draw with OpenGL: %1").arg(QString::fromStdString(error));
        return;
    }
    engine.events().setOutput(nullptr);
    engine.events().setKeepLines(false);
    engine.events().setListener([this](const std::string& line) { onEvent(line); });
    engine.owner().setProperty("clouds", vireo::utf8ToUtf16(cloudsFolder().toStdString()));

    loader_ = std::make_unique<vireo::PluginLoader>();
    if (!loader_->load(pluginPath().toStdString())) {
        failure_ = tr("The molecule plug-in cannot be loaded: %1").arg(QString::fromStdString(loader_->error()));
        return;
    }
    session_ = std::make_unique<vireo::Session>(*loader_);
    if (!session_->start(error)) {
        failure_ = QString::fromStdString(error);
        session_.reset();
        return;
    }
    // Queued commands go out in the order they were given and before started() is emitted, so its
    // receivers find them already sent.
    const auto waiting = std::move(waiting_);
    waiting_.clear();
    for (const auto& [name, argument] : waiting) session_->command(name, argument);
    emit started();
}

void MoleculeView::stop() {
    vireo::Engine& engine = vireo::Engine::instance();
    makeCurrent();
    if (session_) session_->stop();
    session_.reset();
    // The listener captures this, while the engine is shared and not owned by the view.
    engine.events().setListener(nullptr);
    // The plug-in's fonts went with its object; the device's GL objects go while the
    // view's context is current.
    engine.disablePictures();
    // The session was built on a reference to the loader, so it has to be gone before this.
    loader_.reset();
    doneCurrent();
}

void MoleculeView::applyViewportSize() {
    // At a ratio of 1.25 a width of 801 gives 1001 device pixels. A widget with no area still
    // gives 1 by 1.
    const qreal ratio = devicePixelRatioF();
    vireo::Engine::instance().setViewportSize(std::max(1, int(std::lround(width() * ratio))),
                                              std::max(1, int(std::lround(height() * ratio))));
}

std::uint64_t MoleculeView::framesDrawn() const {
    vireo::Pictures* pictures = vireo::Engine::instance().pictures();
    return pictures != nullptr ? pictures->framesDrawn() : 0;
}

void MoleculeView::paintGL() {
    const std::uint64_t before = framesDrawn();
    if (targetFbo_ == 0) applyViewportSize();
    if (running()) {
        // A frame places the labels and the fit by the places of the frame before it, so
        // after an edit a second frame shows everything where it now is.
        if (stale_) session_->frame();
        stale_ = false;
        session_->frame();
        if (targetFbo_ == 0 && !overlayAtoms_.empty()) drawOverlay();
    }
    if (framesDrawn() == before) {
        // Nothing drawn (no plug-in): the background, not whatever the buffer held.
        QOpenGLFunctions* gl = context()->functions();
        gl->glClearColor(0x20 / 255.0f, 0x22 / 255.0f, 0x26 / 255.0f, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
}

void MoleculeView::resizeGL(int, int) { applyViewportSize(); }

void MoleculeView::drawNow() {
    if (!running()) return;
    makeCurrent();
    paintGL();
}

void MoleculeView::command(const std::string& name, const std::string& argument) {
    if (!running()) {
        waiting_.emplace_back(name, argument);
        return;
    }
    makeCurrent();
    session_->command(name, argument);
    stale_ = true;
    update();
    emit commandDone();
}

void MoleculeView::onEvent(const std::string& line) {
    if (probing_ && line.rfind("returnAtomCoords ", 0) == 0) {
        double x = 0, y = 0;
        // 17 is the length of the prefix with its space. At a ratio of 1.5, "returnAtomCoords 300
        // 150" becomes the widget point (200, 100); without two numbers answer_ stays empty.
        if (std::sscanf(line.c_str() + 17, "%lf %lf", &x, &y) == 2) {
            const qreal ratio = devicePixelRatioF();
            answer_ = QPoint(int(std::lround(x / ratio)), int(std::lround(y / ratio)));
        }
        return;
    }
    emit eventPosted(QString::fromStdString(line));
}

std::optional<QPoint> MoleculeView::probe(int index) {
    probing_ = true;
    answer_.reset();
    session_->command("getatomkoords", std::to_string(index));
    probing_ = false;
    return answer_;
}

std::optional<QPoint> MoleculeView::atomPosition(int index) {
    if (!running() || index < 0) return std::nullopt;
    drawNow();  // the places are those of the last frame
    return probe(index);
}

std::vector<std::optional<QPoint>> MoleculeView::atomPositions() {
    std::vector<std::optional<QPoint>> places;
    if (!running()) return places;
    drawNow();  // one frame for all of them
    const int count = atomCount();
    places.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) places.push_back(probe(i));
    return places;
}

int MoleculeView::atomCount() {
    if (!running()) return 0;
    makeCurrent();
    auto exists = [this](int index) { return probe(index).has_value(); };
    if (!exists(0)) return 0;
    int present = 0, absent = 1;
    while (exists(absent)) {
        present = absent;
        if (absent > (1 << 20)) return present + 1;
        absent *= 2;
    }
    while (absent - present > 1) {
        const int middle = present + (absent - present) / 2;
        (exists(middle) ? present : absent) = middle;
    }
    return present + 1;
}

QPoint MoleculeView::devicePoint(const QPointF& p) const {
    const qreal ratio = devicePixelRatioF();
    return QPoint(int(std::lround(p.x() * ratio)), int(std::lround(p.y() * ratio)));
}

void MoleculeView::setDraft(bool draft) {
    // The plug-in draws coarser spheres and links only in the frames the view calls drafts.
    if (draft != draft_ && running()) {
        makeCurrent();
        session_->command("dragdraft", draft ? "1" : "0");
    }
    draft_ = draft;
    if (vireo::Pictures* pictures = vireo::Engine::instance().pictures()) pictures->setDraft(draft);
}

void MoleculeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !running()) return;
    const QPoint p = devicePoint(event->position());
    pressed_ = true;
    dragged_ = false;
    pressAt_ = event->position().toPoint();
    makeCurrent();
    session_->pointerMove(p.x(), p.y());
    drawNow();  // what lies under the pointer is found by the frame
    // Shift held: a pending ring is hung on the clicked atom by a link instead of fused.
    linkingRings_ = event->modifiers().testFlag(Qt::ShiftModifier);
    if (linkingRings_) session_->command("linkrings", "1");
    session_->pointerDown(p.x(), p.y());
    update();
}

void MoleculeView::mouseMoveEvent(QMouseEvent* event) {
    if (!running()) return;
    const QPoint p = devicePoint(event->position());
    // Moving 2 across and 1 down gives 3 and is still a click; 2 and 2 gives 4 and is a drag. Once
    // set, dragged_ holds until the next press, even if the pointer comes back.
    if (pressed_ && !dragged_ && (event->position().toPoint() - pressAt_).manhattanLength() > kClickSlop) dragged_ = true;
    if (pressed_ && dragged_) {
        setDraft(true);
        // Each further move restarts the timer, so it fires after a pause and not at intervals
        // during the drag.
        rest_.start(kRestMs);
    }
    makeCurrent();
    session_->pointerMove(p.x(), p.y());
    update();
}

void MoleculeView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_ || !running()) return;
    pressed_ = false;
    makeCurrent();
    const bool click = !dragged_;
    if (click && clicksToPlugin_) session_->command("selectedatom", std::to_string(element_));
    session_->pointerUp();
    if (linkingRings_) session_->command("linkrings", "0");
    linkingRings_ = false;
    // The release keeps the turn the last drag frame drew, and that frame placed what the
    // resting frame shows: one frame settles it. A click edits: it takes the second frame.
    if (click) stale_ = true;
    rest_.stop();
    setDraft(false);
    update();
    if (click) {
        const QPoint at = event->position().toPoint();
        if (clicksToPlugin_) {
            emit clicked(at);
        } else {
            emit picked(at);
        }
    }
    emit commandDone();
}

std::optional<int> MoleculeView::atomAt(QPoint p) {
    const std::vector<std::optional<QPoint>> places = atomPositions();
    // Within a small sphere's radius on the screen; the nearest wins, the first of equals.
    const int reach = std::max(12, std::min(width(), height()) / 20);
    std::optional<int> best;
    int bestDistance = reach * reach + 1;
    for (int i = 0; i < int(places.size()); ++i) {
        if (!places[std::size_t(i)]) continue;
        const QPoint d = *places[std::size_t(i)] - p;
        const int distance = d.x() * d.x() + d.y() * d.y();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void MoleculeView::setOverlay(std::vector<int> atoms, QString text) {
    overlayAtoms_ = std::move(atoms);
    overlayText_ = std::move(text);
    update();
}

void MoleculeView::drawOverlay() {
    QPolygon points;
    for (int index : overlayAtoms_)
        if (const std::optional<QPoint> at = probe(index)) points << *at;
    if (points.isEmpty()) return;
    // The device leaves its buffers bound and its tests on; the painter draws from client memory.
    QOpenGLFunctions* gl = context()->functions();
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_CULL_FACE);
    gl->glDisable(GL_STENCIL_TEST);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(255, 214, 64);
    painter.setPen(QPen(ink, 2, Qt::DashLine));
    painter.drawPolyline(points);
    painter.setPen(QPen(ink, 2));
    for (const QPoint& p : points) painter.drawEllipse(p, 5, 5);
    if (overlayText_.isEmpty()) return;
    // The value beside the middle of the measured atoms, on a dark plate so it reads anywhere.
    QPoint centre;
    for (const QPoint& p : points) centre += p;
    centre /= int(points.size());
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    painter.setFont(font);
    QRect box = painter.fontMetrics().boundingRect(overlayText_).adjusted(-6, -3, 6, 3);
    box.moveCenter(centre + QPoint(0, -24));
    box.moveLeft(std::clamp(box.left(), 2, std::max(2, width() - box.width() - 2)));
    box.moveTop(std::clamp(box.top(), 2, std::max(2, height() - box.height() - 2)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(ink);
    painter.drawText(box, Qt::AlignCenter, overlayText_);
}

void MoleculeView::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 for one notch of a common wheel. Two notches multiply the zoom by 1.3225, one
    // notch back divides it by 1.15, and finer deltas add up to the same result.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0.0) return;
    setZoom(zoom() * float(std::pow(1.15, steps)));
    event->accept();
}

void MoleculeView::setZoom(float zoom) {
    vireo::Engine::instance().camera().setZoom(zoom);
    update();
}

float MoleculeView::zoom() const { return vireo::Engine::instance().camera().zoom(); }

QImage MoleculeView::picture(QSize size) {
    const qreal ratio = devicePixelRatioF();
    const QSize own(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
    if (!running()) return QImage();
    if (!size.isValid() || size == own) return grabFramebuffer();
    makeCurrent();
    QOpenGLFramebufferObject target(size, QOpenGLFramebufferObject::CombinedDepthStencil);
    if (!target.isValid()) return QImage();
    targetFbo_ = target.handle();
    vireo::Engine::instance().setViewportSize(size.width(), size.height());
    // Labels grow with the picture, as everything else in it does.
    if (vireo::Pictures* pictures = vireo::Engine::instance().pictures())
        pictures->setTextScale(double(size.height()) / double(own.height()));
    stale_ = true;
    paintGL();
    QImage image = target.toImage(true);
    if (vireo::Pictures* pictures = vireo::Engine::instance().pictures()) pictures->setTextScale(1.0);
    targetFbo_ = 0;
    stale_ = true;
    applyViewportSize();
    update();
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace orvex::desktop
