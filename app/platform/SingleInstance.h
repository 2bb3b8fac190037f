#pragma once
// One running instance per user: a lock file held while the program runs,
// and a local socket beside it on which later starts talk to the running one.
// A later start sends "activate" (bring the window to the front) and ends;
// the message "close" asks the running instance to close its main window as
// the close button does.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QLockFile;
class QLocalServer;
class QLocalSocket;

namespace tallyra::app {

inline constexpr const char* ActivateMessage = "activate";
inline constexpr const char* CloseMessage = "close";

class TSingleInstance : public QObject {
  Q_OBJECT
public:
  // The lock file "<key>.lock" and the socket "<key>.socket" lie in folder;
  // an empty folder means the user's runtime folder.
  explicit TSingleInstance(const QString& key = QStringLiteral("Tallyra"), const QString& folder = {},
                           QObject* parent = nullptr);
  ~TSingleInstance() override;

  // True when this is the only instance (it then listens for messages).
  // False when another instance holds the lock; that one has been sent
  // "activate".
  bool Acquire();
  bool IsFirst() const { return FServer != nullptr; }

  QString LockFileName() const;
  QString SocketName() const;

  // Sends one message to the instance that holds the lock; false when none answers in time.
  static bool SendMessage(const QString& key, const QString& folder, const QByteArray& message,
                          int timeoutMs = 3000);

signals:
  void OnActivate();
  void OnCloseRequest();

private:
  void Accept();
  void ReadMessage(QLocalSocket* socket);

  QString FKey;
  QString FFolder;
  std::unique_ptr<QLockFile> FLock;
  std::unique_ptr<QLocalServer> FServer;
};

} // namespace tallyra::app
