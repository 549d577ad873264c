// orvex: the desktop window of the molecule constructor.
#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include "desktop/GlDriverPreload.h"
#include "desktop/MainWindow.h"
#include "desktop/MoleculeView.h"

// The order matters: the surface format is set before the application object exists, and the
// view's signals are connected before the window is shown, so that an early start or failure is
// not missed.
int main(int argc, char** argv) {
    orvex::desktop::MoleculeView::prepareApplication();
    QApplication app(argc, argv);
    // A default-constructed QSettings, as the recent files use, finds its place from these names,
    // so they are set before the window is made.
    QApplication::setApplicationName(QStringLiteral("Orvex"));
    QApplication::setOrganizationName(QStringLiteral("Orvex"));
    QApplication::setDesktopFileName(QStringLiteral("orvex"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QObject::tr("Build molecules in 3D with the mouse."));
    parser.addHelpOption();
    const QCommandLineOption smiles(QStringLiteral("smiles"), QObject::tr("Start with the molecule TEXT describes."),
                                    QStringLiteral("TEXT"));
    parser.addOption(smiles);
    parser.addPositionalArgument(QStringLiteral("file"), QObject::tr("A molecule to open (.ovx, .mol, .sdf, .xml)."),
                                 QStringLiteral("[file]"));
    parser.process(app);  // --help and bad options end the process here

    orvex::desktop::GlDriverPreload glDriver;

    orvex::desktop::MainWindow window;
    const QStringList files = parser.positionalArguments();
    const QString text = parser.value(smiles);
    // Once the plug-in runs; a file given wins over a SMILES.
    QObject::connect(
        window.view(), &orvex::desktop::MoleculeView::started, &window,
        [&window, files, text] {
            // Queued, so this runs from the event loop after the signal's sender has returned.
            // Only the first file is opened; further ones are ignored.
            if (!files.isEmpty()) {
                window.openFile(files.first());
            } else if (!text.isEmpty()) {
                window.fromSmiles(text);
            }
        },
        Qt::QueuedConnection);
    // Queued as well: the message box runs its own event loop, which should not start inside the
    // code that reports the failure.
    QObject::connect(
        window.view(), &orvex::desktop::MoleculeView::failed, &window,
        [&window](const QString& reason) { QMessageBox::critical(&window, QObject::tr("Orvex"), reason); },
        Qt::QueuedConnection);
    window.show();
    glDriver.finish();
    return app.exec();
}
