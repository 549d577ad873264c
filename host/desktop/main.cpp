// orvex: the desktop window of the molecule constructor.
#include <QApplication>
#include <QMessageBox>

#include "desktop/MainWindow.h"
#include "desktop/MoleculeView.h"

int main(int argc, char** argv) {
    orvex::desktop::MoleculeView::prepareApplication();
    QApplication app(argc, argv);
    // The names are set before the window is built because a QSettings made without arguments, as
    // in the list of recent files, finds its storage by them.
    QApplication::setApplicationName(QStringLiteral("Orvex"));
    QApplication::setOrganizationName(QStringLiteral("Orvex"));
    QApplication::setDesktopFileName(QStringLiteral("orvex"));

    orvex::desktop::MainWindow window;
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        const QString path = arguments.at(1);
        // Queued, so the file is opened from the event loop and not in the middle of the code that
        // emits the signal.
        QObject::connect(window.view(), &orvex::desktop::MoleculeView::started, &window,
                         [&window, path] { window.openFile(path); }, Qt::QueuedConnection);
    }
    window.show();
    // Lets pending events run before the view is asked whether it failed.
    QApplication::processEvents();
    if (!window.view()->failure().isEmpty())
        QMessageBox::critical(&window, QObject::tr("Orvex"), window.view()->failure());
    return app.exec();
}
