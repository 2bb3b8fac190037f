#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tallyra"));
  QLabel placeholder(QStringLiteral("Tallyra"));
  placeholder.show();
  return app.exec();
}
