#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("ZD-4400 Manager"));
    w.resize(800, 536);
    w.show();
    return app.exec();
}
