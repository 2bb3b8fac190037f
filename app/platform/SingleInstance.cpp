#include "app/platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <climits>

namespace tallyra::app {

namespace {
// A message is one short line; anything longer is not from us.
constexpr qint64 MaxMessage = 64;
// Between two looks at an instance that neither answers nor has ended.
constexpr unsigned long PollMs = 50;
// Set on a connection once its message has been answered, with the message.
constexpr const char* AnsweredProperty = "tallyraAnswered";
// Set on a connection once the sender has said whether to go ahead.
constexpr const char* SettledProperty = "tallyraSettled";

// What is left of the deadline, as a wait of at least a millisecond.
int Remaining(const QDeadlineTimer& deadline) {
  return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, INT_MAX));
}

QString LockErrorText(QLockFile::LockError error) {
  return error == QLockFile::PermissionError ? QStringLiteral("permission denied")
                                             : QStringLiteral("the folder cannot be written");
}

QString Folder(const QString& folder) {
  if (!folder.isEmpty()) return folder;
  QString f = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (f.isEmpty()) f = QDir::tempPath();
  return f;
}
} // namespace

QString NoAnswerText(int waitMs) {
  return QStringLiteral("Tallyra is running but has neither answered nor ended within %1 seconds.\n"
                        "Try again once it has ended.\n")
      .arg(waitMs / 1000);
}

TSingleInstance::TSingleInstance(const QString& key, const QString& folder, QObject* parent)
    : QObject(parent), FKey(key), FFolder(Folder(folder)) {}

TSingleInstance::~TSingleInstance() {
  if (!FServer) return;
  // The connections go with the server, unheard: what they still say or
  // their hang-up must not reach an instance that has gone.
  for (QLocalSocket* socket : FServer->findChildren<QLocalSocket*>())
    socket->disconnect(this);
  FServer->close();
}

QString TSingleInstance::LockFileName() const {
  return FFolder + QLatin1Char('/') + FKey + QStringLiteral(".lock");
}
QString TSingleInstance::SocketName() const {
  return FFolder + QLatin1Char('/') + FKey + QStringLiteral(".socket");
}

bool TSingleInstance::Acquire(int waitMs) {
  if (FLock) return true;
  FHandedOver = false;
  FProblem.clear();
  QDir().mkpath(FFolder);
  auto lock = std::make_unique<QLockFile>(LockFileName());
  // Held for the whole run: never stale by age, only when its process is gone.
  lock->setStaleLockTime(0);
  const QDeadlineTimer deadline(waitMs);
  while (!lock->tryLock(0)) {
    if (lock->error() != QLockFile::LockFailedError) {
      FProblem =
          QStringLiteral("Tallyra cannot create its lock file \"%1\", which keeps it to one instance: %2.\n")
              .arg(QDir::toNativeSeparators(LockFileName()), LockErrorText(lock->error()));
      return false;
    }
    // The running instance takes the start as soon as it listens (it may
    // still be starting); one on its way out hangs up, and its end is awaited.
    if (SendMessage(FKey, FFolder, ActivateMessage, Remaining(deadline))) {
      FHandedOver = true;
      return false;
    }
    if (deadline.hasExpired()) {
      FProblem = NoAnswerText(waitMs);
      return false;
    }
    QThread::msleep(PollMs);
  }
  FLock = std::move(lock);
  // The lock is ours, so a socket file left over is from a process that died.
  QLocalServer::removeServer(SocketName());
  FServer = std::make_unique<QLocalServer>();
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  connect(FServer.get(), &QLocalServer::newConnection, this, &TSingleInstance::Accept);
  // Without a server this is still the only instance; later starts just find no one to activate.
  FServer->listen(SocketName());
  return true;
}

void TSingleInstance::StopListening() {
  if (!FServer) return;
  // Connections still waiting to be accepted go with the listening socket;
  // those accepted whose message has not been acted on are hung up on.
  FServer->close();
  for (QLocalSocket* socket : FServer->findChildren<QLocalSocket*>())
    if (!socket->property(SettledProperty).toBool()) socket->abort();
}

void TSingleInstance::Accept() {
  while (QLocalSocket* socket = FServer->nextPendingConnection()) {
    // What came before the hang-up is still read: a sender may say "go
    // ahead" and hang up at once.
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      ReadMessage(socket);
      socket->deleteLater();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadMessage(socket); });
    if (socket->bytesAvailable() > 0) ReadMessage(socket);
  }
}

void TSingleInstance::ReadMessage(QLocalSocket* socket) {
  if (socket->property(SettledProperty).toBool()) return;
  if (!FServer->isListening()) {
    socket->abort(); // on the way out: the sender must not count on this instance
    return;
  }
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() > MaxMessage) socket->abort();
    return;
  }
  if (!socket->property(AnsweredProperty).isValid()) {
    // Answered before it is acted on: the close message ends the listening.
    socket->setProperty(AnsweredProperty, socket->readLine(MaxMessage + 1).trimmed());
    socket->write(QByteArray(TakenAnswer) + '\n');
    socket->flush();
    if (!socket->canReadLine()) return; // the sender's word comes once it has the answer
  }
  // Only a sender that still waits says to go ahead; one that gave up has
  // hung up without a word, and its message is dropped.
  const bool goAhead = socket->readLine(MaxMessage + 1).trimmed() == GoAheadMessage;
  socket->setProperty(SettledProperty, true);
  const QByteArray message = socket->property(AnsweredProperty).toByteArray();
  socket->disconnectFromServer();
  if (!goAhead) return;
  if (message == ActivateMessage)
    emit OnActivate();
  else if (message == CloseMessage)
    emit OnCloseRequest();
}

bool TSingleInstance::SendMessage(const QString& key, const QString& folder, const QByteArray& message,
                                  int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  QLocalSocket socket;
  socket.connectToServer(Folder(folder) + QLatin1Char('/') + key + QStringLiteral(".socket"));
  if (!socket.waitForConnected(Remaining(deadline))) return false;
  socket.write(message + '\n');
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(Remaining(deadline))) return false;
  // Taken only when the instance says so: one on its way out hangs up.
  while (!socket.canReadLine() && socket.bytesAvailable() <= MaxMessage &&
         socket.waitForReadyRead(Remaining(deadline))) {
  }
  if (!socket.canReadLine() || socket.readLine(MaxMessage + 1).trimmed() != TakenAnswer) return false;
  // This sender still waits: the instance may act on the message. Once this
  // is written the sender counts the message as taken, and the instance acts
  // on it however late it reads it.
  socket.write(QByteArray(GoAheadMessage) + '\n');
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(Remaining(deadline))) return false;
  return true;
}

TDelivery TSingleInstance::Deliver(const QString& key, const QString& folder, const QByteArray& message,
                                   int waitMs) {
  QLockFile probe(Folder(folder) + QLatin1Char('/') + key + QStringLiteral(".lock"));
  probe.setStaleLockTime(0);
  const QDeadlineTimer deadline(waitMs);
  bool running = false;
  for (;;) {
    if (SendMessage(key, folder, message, Remaining(deadline))) return TDelivery::dlTaken;
    // Whether anyone still holds the lock; taken for a moment only, a start
    // meanwhile finds it held and tries again.
    if (probe.tryLock(0)) {
      probe.unlock();
      return running ? TDelivery::dlEnded : TDelivery::dlNotRunning;
    }
    if (probe.error() != QLockFile::LockFailedError) return TDelivery::dlNotRunning;
    running = true;
    if (deadline.hasExpired()) return TDelivery::dlNoAnswer;
    QThread::msleep(PollMs);
  }
}

} // namespace tallyra::app
