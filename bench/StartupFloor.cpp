// The floor of the start-up benchmark: the smallest Qt Widgets program that shows a dialog of a
// given size and nothing else.
//
//   startup_floor <width> <height>
#include <QApplication>
#include <QDialog>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Startup floor"));
    const int width = argc > 2 ? std::atoi(argv[1]) : 400;
    const int height = argc > 2 ? std::atoi(argv[2]) : 300;
    dialog.resize(width > 0 ? width : 400, height > 0 ? height : 300);
    dialog.show();
    return QApplication::exec();
}
