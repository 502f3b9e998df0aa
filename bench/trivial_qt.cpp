// The yardstick for start-up time and memory: a Qt Widgets program that shows one window.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("TrivialQt"));
  window.resize(491, 241);
  window.show();
  return QApplication::exec();
}
