// orvex: the desktop window of the molecule constructor.
#include <QApplication>
#include <QMessageBox>
#include <QSurfaceFormat>

#include "desktop/MainWindow.h"
#include "desktop/MoleculeView.h"

int main(int argc, char** argv) {
    // The device draws with fixed-function OpenGL; the view multisamples on its own.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvex"));
    QApplication::setOrganizationName(QStringLiteral("Orvex"));
    QApplication::setDesktopFileName(QStringLiteral("orvex"));

    orvex::desktop::MainWindow window;
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        const QString path = arguments.at(1);
        QObject::connect(window.view(), &orvex::desktop::MoleculeView::started, &window,
                         [&window, path] { window.openFile(path); }, Qt::QueuedConnection);
    }
    window.show();
    QApplication::processEvents();
    if (!window.view()->failure().isEmpty())
        QMessageBox::critical(&window, QObject::tr("Orvex"), window.view()->failure());
    return app.exec();
}
