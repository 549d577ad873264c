// The yardstick for the window's start-up: a bare Qt main window holding an OpenGL view,
// nothing else.
#include <QApplication>
#include <QMainWindow>
#include <QOpenGLWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QOpenGLWidget(&window));
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
