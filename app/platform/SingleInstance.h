#pragma once
// One running instance per user: a lock file held while the program runs,
// and a local socket beside it on which later starts talk to the running one.
// A later start sends "activate" (bring the window to the front) and ends;
// the message "close" asks the running instance to close its main window.
// The running instance answers each message it takes; once it is on its way
// out it takes none, so a later start waits for it to end and then runs
// itself. The sender, once it has the answer, says "go ahead", and only then
// is the message acted on: a sender that gave up waiting (and told its user
// so) has hung up instead, and an instance that was stopped meanwhile finds
// no one to act for when it runs again.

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
// The running instance's answer to a message it has taken.
inline constexpr const char* TakenAnswer = "taken";
// The sender's word, after the answer, that it still waits: act on the message.
inline constexpr const char* GoAheadMessage = "go ahead";

// How a message to the running instance went.
enum class TDelivery {
  dlTaken,      // the running instance took it
  dlNotRunning, // no instance was running
  dlEnded,      // the instance that was running ended without taking it
  dlNoAnswer    // an instance holds the lock but neither took it nor ended in time
};

// What a start or a close request says when the running instance neither
// took its message nor ended within waitMs.
QString NoAnswerText(int waitMs);

class TSingleInstance : public QObject {
  Q_OBJECT
public:
  // How long a start waits for the running instance to take its message or
  // to end: closing a long list takes a moment, a hung instance never ends.
  static constexpr int EndWaitMs = 30000;

  // The lock file "<key>.lock" and the socket "<key>.socket" lie in folder;
  // an empty folder means the user's runtime folder.
  explicit TSingleInstance(const QString& key = QStringLiteral("Tallyra"), const QString& folder = {},
                           QObject* parent = nullptr);
  ~TSingleInstance() override;

  // True when this is the only instance (it then listens for messages).
  // False when another instance holds the lock: HandedOver() tells whether
  // it took "activate"; otherwise Problem() says why not. An instance on its
  // way out takes nothing: this start waits (at most waitMs) for it to end
  // and then is the only instance.
  bool Acquire(int waitMs = EndWaitMs);
  bool IsFirst() const { return FLock != nullptr; }
  bool HandedOver() const { return FHandedOver; }
  QString Problem() const { return FProblem; }

  // This instance is on its way out: it takes no more messages, not even
  // those already on their way, so later starts wait for its end.
  void StopListening();

  QString LockFileName() const;
  QString SocketName() const;

  // Sends one message to the instance that holds the lock; true once it has
  // answered that it took it within timeoutMs, and been told to go ahead.
  static bool SendMessage(const QString& key, const QString& folder, const QByteArray& message,
                          int timeoutMs = 3000);
  // Sends the message until the running instance takes it or no instance
  // holds the lock any more, for at most waitMs.
  static TDelivery Deliver(const QString& key, const QString& folder, const QByteArray& message,
                           int waitMs = EndWaitMs);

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
  bool FHandedOver = false;
  QString FProblem;
};

} // namespace tallyra::app
