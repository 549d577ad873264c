// The 3D view: a QOpenGLWidget the engine's OpenGL device draws into, hosting one plug-in
// object through the engine's session. Frames are drawn on demand; every plug-in call
// happens here, on the GUI thread, with the view's context current.
#pragma once
#include <QImage>
#include <QOpenGLWidget>
#include <QPoint>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vireo {
class PluginLoader;
class Session;
}  // namespace vireo

namespace orvex::desktop {

class MoleculeView : public QOpenGLWidget {
    Q_OBJECT
public:
    // How long the pointer rests mid-drag before the frame is drawn in full quality again.
    static constexpr int kRestMs = 200;
    // A press and release closer than this (pixels) is a click, not a drag.
    static constexpr int kClickSlop = 3;

    // The surface format the device needs (fixed-function OpenGL, depth); call before the
    // application object is made.
    static void prepareApplication();

    explicit MoleculeView(QWidget* parent = nullptr);
    ~MoleculeView() override;

    // Empty while the plug-in runs; else why it does not.
    QString failure() const { return failure_; }
    bool running() const;

    // Sent to the plug-in; before it runs, kept and sent once it does.
    void command(const std::string& name, const std::string& argument = "");
    // The commands kept until the plug-in runs, in order: name and argument.
    const std::vector<std::pair<std::string, std::string>>& waitingCommands() const { return waiting_; }
    // The element a click adds.
    void setElement(int code) { element_ = code; }
    int element() const { return element_; }

    // Asks the plug-in ("getatomkoords") where the atom is; in widget coordinates.
    std::optional<QPoint> atomPosition(int index);
    // Every atom's place, after one frame; by index.
    std::vector<std::optional<QPoint>> atomPositions();
    // Atoms are numbered 0..n-1, so the count is found by asking for positions.
    int atomCount();
    // The atom drawn nearest to p in the last frame, within a sphere's reach.
    std::optional<int> atomAt(QPoint p);

    // false: a click is the window's alone (picked), the plug-in sees only the pointer.
    void setClicksToPlugin(bool on) { clicksToPlugin_ = on; }
    // Lines through these atoms and a text beside the last, drawn over every frame.
    void setOverlay(std::vector<int> atoms, QString text);
    const QString& overlayText() const { return overlayText_; }

    // A picture of the view at its size, or larger (in device pixels).
    QImage picture(QSize size = QSize());
    // The wheel's magnification; fit puts it back to 1.
    void setZoom(float zoom);
    float zoom() const;
    bool drafting() const { return draft_; }
    std::uint64_t framesDrawn() const;

signals:
    // Every event line of the plug-in, as it is posted.
    void eventPosted(const QString& line);
    void started();
    // The plug-in could not start (the reason as failure() gives it).
    void failed(const QString& reason);
    // A press and release without a drag, after the plug-in was told of it; widget coordinates.
    void clicked(QPoint at);
    // A click the plug-in was not given (see setClicksToPlugin), in widget coordinates.
    void picked(QPoint at);
    // After every command and click, once the plug-in has returned.
    void commandDone();

protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int w, int h) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QPoint devicePoint(const QPointF& p) const;
    void applyViewportSize();
    void drawNow();
    void setDraft(bool draft);
    void start();
    void stop();
    void onEvent(const std::string& line);
    void drawOverlay();
    // The place of the last frame, nothing drawn.
    std::optional<QPoint> probe(int index);

    std::unique_ptr<vireo::PluginLoader> loader_;
    std::unique_ptr<vireo::Session> session_;
    std::vector<std::pair<std::string, std::string>> waiting_;
    QString failure_;
    int element_ = 5;
    bool pressed_ = false;
    bool linkingRings_ = false;
    bool dragged_ = false;
    QPoint pressAt_;
    bool draft_ = false;
    QTimer rest_;
    bool clicksToPlugin_ = true;
    std::vector<int> overlayAtoms_;
    QString overlayText_;
    bool stale_ = true;     // the last frame was drawn before the last command
    unsigned targetFbo_ = 0;  // an export's framebuffer; 0: the widget's own
    // A position question in flight: the answer is taken, not logged.
    bool probing_ = false;
    std::optional<QPoint> answer_;
};

}  // namespace orvex::desktop
