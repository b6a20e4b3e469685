/*
 * Decides which process runs the program and passes the links of the others to it. claim()
 * alternates between trying the lock and handOver() until one of them settles it; in the owner,
 * accept() and read() serve the other end of that exchange, which is one line of JSON and a fixed
 * answer back. The lock alone decides who owns the place. The socket only carries links, so it is
 * cleared and listened on only while the lock is held.
 */
#include "shell/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace chronar {

namespace {

constexpr int kRetryMs = 50;
constexpr char kAnswer[] = "ok\n";

// Compact JSON escapes line breaks inside strings, so the newline added here is the only one and
// marks the end: links a and b give ["a","b"] and a newline, no links give [] and a newline.
QByteArray encodeUrls(const QStringList& urls) {
    return QJsonDocument(QJsonArray::fromStringList(urls)).toJson(QJsonDocument::Compact) + '\n';
}

// The links of one hand-over; a line that isn't a JSON array of texts gives nothing.
std::optional<QStringList> decodeUrls(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return std::nullopt;
    }
    QStringList urls;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString()) {
            return std::nullopt;
        }
        urls << value.toString();
    }
    return urls;
}

} // namespace

// The path is first made absolute and normalised as text, so /x/./data and /x/data give the same
// names. Sixteen hex digits of the digest keep the socket path short, as Unix limits its length to
// about a hundred bytes.
InstancePlace instancePlace(const QString& runtimeDir, const std::filesystem::path& dataDir) {
    const std::string data = std::filesystem::absolute(dataDir).lexically_normal().string();
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(data), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    const QString base = QDir(runtimeDir).filePath(QStringLiteral("chronar-") + QString::fromLatin1(digest));
    return {base + QStringLiteral(".lock"), base + QStringLiteral(".socket")};
}

std::optional<QString> runtimeDirectory() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        return std::nullopt;
    }
    return dir;
}

SingleInstance::SingleInstance(InstancePlace place, QObject* parent)
    : QObject(parent), place_(std::move(place)), lock_(place_.lockFile) {
    // The program runs all day: only a lock whose process is gone is stale, never an old one.
    lock_.setStaleLockTime(0);
}

// The socket closes while lock_ is still held (it is released later, as the members are
// destroyed), so closing can't hit the socket of a next owner.
SingleInstance::~SingleInstance() {
    if (server_) {
        server_->close();
    }
}

// Each round tries the lock again without waiting, so an owner that ends in the meantime is
// replaced. The deadline is checked after the hand-over, so even a timeout of 0 makes one attempt
// at both.
SingleInstance::Claim SingleInstance::claim(const QStringList& urls, int answerTimeoutMs) {
    const QDeadlineTimer deadline(answerTimeoutMs);
    for (;;) {
        if (lock_.tryLock(0)) {
            // Ours now: whatever socket lies there was left by a program that is gone.
            QLocalServer::removeServer(place_.socketPath);
            server_ = std::make_unique<QLocalServer>();
            server_->setSocketOptions(QLocalServer::UserAccessOption);
            connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
            if (!server_->listen(place_.socketPath)) {
                // Still the one program; only later starts can't reach it.
                problem_ = server_->errorString();
            }
            return Claim::Owner;
        }
        if (lock_.error() != QLockFile::LockFailedError) {
            problem_ = QStringLiteral("the lock file %1 can't be made").arg(place_.lockFile);
            return Claim::Unavailable;
        }
        if (handOver(urls, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())))) {
            return Claim::HandedOver;
        }
        if (deadline.hasExpired()) {
            if (problem_.isEmpty()) {
                problem_ = QStringLiteral("the running program did not answer on %1").arg(place_.socketPath);
            }
            return Claim::NoAnswer;
        }
        // The owner may still be starting (locked, not yet listening), or may just have ended.
        QThread::msleep(kRetryMs);
    }
}

bool SingleInstance::handOver(const QStringList& urls, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(place_.socketPath);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
        return false;
    }
    socket.write(encodeUrls(urls));
    if (!socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
        problem_ = socket.errorString();
        return false;
    }
    QByteArray answer;
    while (!answer.contains('\n') &&
           socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
        answer += socket.readAll();
    }
    answer += socket.readAll();
    if (answer.startsWith(kAnswer)) {
        return true;
    }
    problem_ = QStringLiteral("the running program refused the links");
    return false;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // Data may have arrived before readyRead was connected, and the signal would not come
        // again for it.
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxMessageBytes) {
            socket->abort();
        }
        return;
    }
    // A complete line over the limit comes out cut short, fails to decode and is dropped like
    // other malformed input.
    const QByteArray line = socket->readLine(kMaxMessageBytes);
    const std::optional<QStringList> urls = decodeUrls(line);
    if (!urls) {
        socket->abort();
        return;
    }
    // The answer goes out before the signal, so the waiting process isn't held up by what the
    // receivers do.
    socket->write(kAnswer);
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT received(*urls);
}

} // namespace chronar
