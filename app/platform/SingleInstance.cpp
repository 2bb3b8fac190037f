#include "app/platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace tallyra::app {

namespace {
// A message is one short line; anything longer is not from us.
constexpr qint64 MaxMessage = 64;

QString Folder(const QString& folder) {
  if (!folder.isEmpty()) return folder;
  QString f = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (f.isEmpty()) f = QDir::tempPath();
  return f;
}
} // namespace

TSingleInstance::TSingleInstance(const QString& key, const QString& folder, QObject* parent)
    : QObject(parent), FKey(key), FFolder(Folder(folder)) {}

TSingleInstance::~TSingleInstance() {
  if (FServer) FServer->close();
}

QString TSingleInstance::LockFileName() const {
  return FFolder + QLatin1Char('/') + FKey + QStringLiteral(".lock");
}
QString TSingleInstance::SocketName() const {
  return FFolder + QLatin1Char('/') + FKey + QStringLiteral(".socket");
}

bool TSingleInstance::Acquire() {
  if (FServer) return true;
  QDir().mkpath(FFolder);
  auto lock = std::make_unique<QLockFile>(LockFileName());
  // Held for the whole run: never stale by age, only when its process is gone.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) {
    // The first instance may still be starting its server: try for a while.
    const QDeadlineTimer deadline(3000);
    while (!SendMessage(FKey, FFolder, ActivateMessage, 500) && !deadline.hasExpired())
      QThread::msleep(50);
    return false;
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

void TSingleInstance::Accept() {
  while (QLocalSocket* socket = FServer->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadMessage(socket); });
    if (socket->bytesAvailable() > 0) ReadMessage(socket);
  }
}

void TSingleInstance::ReadMessage(QLocalSocket* socket) {
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() > MaxMessage) socket->abort();
    return;
  }
  const QByteArray message = socket->readLine(MaxMessage + 1).trimmed();
  socket->disconnectFromServer();
  if (message == ActivateMessage)
    emit OnActivate();
  else if (message == CloseMessage)
    emit OnCloseRequest();
}

bool TSingleInstance::SendMessage(const QString& key, const QString& folder, const QByteArray& message,
                                  int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(Folder(folder) + QLatin1Char('/') + key + QStringLiteral(".socket"));
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(message + '\n');
  // Once the line is in the socket the server reads it, even after we hang up.
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
  socket.disconnectFromServer();
  return true;
}

} // namespace tallyra::app
