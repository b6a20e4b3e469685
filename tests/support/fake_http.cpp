/*
 * Accepts connections on a loopback port, collects bytes per socket until a whole request is
 * there, records it, asks handle() for the answer and writes that back before closing. Plain and
 * TLS servers differ only in the QTcpServer object they create; listen() and everything after it
 * are shared. The pending_ map is the state between reads: a socket has an entry from its
 * acceptance until its one request is complete or it disconnects. All of it is driven by Qt
 * signals, so the event loop must turn for a request to be served.
 */
#include "support/fake_http.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace chronar::test {

const char* reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Blocks for up to a minute while openssl runs. The key is written without a passphrase because it
// is loaded below without one, and the address is listed as an IP alternative name because
// baseUrl() connects by IP.
TlsIdentity makeSelfSignedIdentity(const std::string& dir) {
    const QString key = QString::fromStdString(dir) + QStringLiteral("/fake-server.key");
    const QString certificate = QString::fromStdString(dir) + QStringLiteral("/fake-server.pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                              "-out", certificate, "-days", "2", "-subj", "/CN=127.0.0.1",
                                              "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    // This is also false when openssl could not be started, which is why the message adds
    // errorString() to the program's own stderr.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        throw std::runtime_error(
            "openssl can't make a certificate: " + openssl.readAllStandardError().toStdString() +
            openssl.errorString().toStdString());
    }
    QFile keyFile(key);
    QFile certificateFile(certificate);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("the certificate openssl made can't be read");
    }
    TlsIdentity identity{QSslCertificate(certificateFile.readAll(), QSsl::Pem),
                         QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem), certificate.toStdString()};
    if (identity.certificate.isNull() || identity.key.isNull()) {
        throw std::runtime_error("the certificate openssl made is not usable");
    }
    return identity;
}

FakeHttpServer::FakeHttpServer(QObject* parent) : QObject(parent), server_(std::make_unique<QTcpServer>()) {
    listen();
}

FakeHttpServer::FakeHttpServer(const TlsIdentity& tls, QObject* parent) : QObject(parent), tls_(true) {
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(tls.certificate);
    configuration.setPrivateKey(tls.key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    server_ = std::move(server);
    listen();
}

void FakeHttpServer::listen() {
    // Port 0 lets the system pick a free port, which is read back below, so several fakes can run
    // side by side.
    if (!server_->listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("fake server can't listen: " + server_->errorString().toStdString());
    }
    port_ = server_->serverPort();
    // With TLS, a socket joins the pending queue only after its handshake; this signal fires at
    // that point, whereas newConnection can come too early.
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &FakeHttpServer::onConnection);
}

FakeHttpServer::~FakeHttpServer() = default;

std::string FakeHttpServer::baseUrl() const {
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

// Compares the path without its query, so a request for "/a?x=1" counts as "/a".
int FakeHttpServer::count(const std::string& method, const std::string& path) const {
    int n = 0;
    for (const auto& r : requests_) {
        if (r.method == method && r.path == path) {
            ++n;
        }
    }
    return n;
}

void FakeHttpServer::onConnection() {
    // Drains the queue, since several connections may be waiting by the time the slot runs.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        pending_[socket] = {};
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        // Drops a half-received request; after a complete one the entry is already gone and the
        // erase does nothing.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.erase(socket);
            socket->deleteLater();
        });
    }
}

void FakeHttpServer::onReadable(QTcpSocket* socket) {
    auto it = pending_.find(socket);
    // Bytes that arrive after the request was taken are ignored: one connection carries one
    // request.
    if (it == pending_.end()) {
        return;
    }
    QByteArray& buffer = it->second;
    buffer += socket->readAll();
    // Until the request is complete, each read parses the buffer again from its start, and nothing
    // is recorded.
    const int headerEnd = static_cast<int>(buffer.indexOf("\r\n\r\n"));
    if (headerEnd < 0) {
        return;
    }
    HttpRequest request;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0).toStdString();
    request.target = first.value(1).toStdString();
    const auto q = request.target.find('?');
    request.path = request.target.substr(0, q);
    request.query = q == std::string::npos ? std::string() : request.target.substr(q + 1);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = static_cast<int>(line.indexOf(':'));
        if (colon > 0) {
            // Names are lowered to match header(); a repeated header keeps its last value.
            request.headers[line.left(colon).trimmed().toLower().toStdString()] =
                line.mid(colon + 1).trimmed().toStdString();
        }
    }
    const int length = QByteArray::fromStdString(request.header("content-length")).toInt();
    // The 4 is the blank line's "\r\n\r\n": with headerEnd at 40 and a Content-Length of 10, 54
    // bytes are needed. Without the header the length is 0 and the request ends at the blank line.
    if (buffer.size() < headerEnd + 4 + length) {
        return;
    }
    request.body = buffer.mid(headerEnd + 4, length).toStdString();
    // The buffer reference points into this entry, so it must not be used past here.
    pending_.erase(it);

    // Recorded before handle() runs, so an implementation that looks at requests() or count()
    // finds the current request included.
    requests_.push_back(request);
    const HttpResponse response = handle(requests_.back());

    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(response.status) + " " + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.empty() && !response.body.empty()) {
        out += "Content-Type: " + QByteArray::fromStdString(response.contentType) + "\r\n";
    }
    for (const auto& [name, value] : response.headers) {
        out += QByteArray::fromStdString(name) + ": " + QByteArray::fromStdString(value) + "\r\n";
    }
    if (response.status != 204) {
        // Announces the full body even when cutAfter shortens it: a body of 100 bytes cut after 30
        // promises 100, sends 30 and closes.
        out += "Content-Length: " + QByteArray::number(static_cast<qsizetype>(response.body.size())) + "\r\n";
    }
    out += "Connection: close\r\n\r\n";
    out += QByteArray::fromStdString(
        response.cutAfter ? response.body.substr(0, std::min(*response.cutAfter, response.body.size()))
                          : response.body);

    // The client may leave during the delay and its socket be deleted; the guard then turns null
    // and nothing is written.
    QPointer<QTcpSocket> guard(socket);
    auto send = [guard, out] {
        if (guard) {
            guard->write(out);
            // Closes only after the bytes just written have gone out.
            guard->disconnectFromHost();
        }
    };
    if (response.delayMs > 0) {
        // With this server as context, the timer's call is dropped if the server is destroyed
        // first.
        QTimer::singleShot(response.delayMs, this, send);
    } else {
        send();
    }
}

} // namespace chronar::test
