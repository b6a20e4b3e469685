// A tiny HTTP/1.1 server on 127.0.0.1 for the fakes: parses each request (line, headers, body by
// Content-Length), hands it to handle() and writes the answer, optionally after a delay. Every
// answer closes its connection. Runs on the test's event loop.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QTcpSocket;

namespace chronar::test {

struct HttpRequest {
    std::string method;
    std::string target;                         // as sent: path and query, still percent-encoded
    std::string path;                           // the target before "?"
    std::string query;                          // the target after "?"
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;

    std::string header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct HttpResponse {
    HttpResponse(int status = 200, std::string body = {}, std::string contentType = "application/json")
        : status(status), body(std::move(body)), contentType(std::move(contentType)) {}

    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    int delayMs = 0;
    // The body is announced whole, but the connection closes after this many of its bytes.
    std::optional<std::size_t> cutAfter;

    static HttpResponse json(int status, const std::string& body) { return {status, body}; }
    static HttpResponse empty(int status) { return {status, {}, {}}; }
    static HttpResponse cutOff(int status, const std::string& body, std::size_t sent) {
        HttpResponse r{status, body};
        r.cutAfter = sent;
        return r;
    }
    static HttpResponse redirect(const std::string& location) {
        HttpResponse r{302, {}, {}};
        r.headers.emplace_back("Location", location);
        return r;
    }
};

// A certificate and key for a fake that speaks HTTPS.
struct TlsIdentity {
    QSslCertificate certificate;
    QSslKey key;
    // The PEM file of the certificate, for a program that is told to trust it.
    std::string certificateFile;
};

// A self-signed certificate for 127.0.0.1 and localhost, made by the openssl command line in `dir`.
// Throws std::runtime_error when it can't be made.
TlsIdentity makeSelfSignedIdentity(const std::string& dir);

class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    explicit FakeHttpServer(QObject* parent = nullptr);
    // Speaks HTTPS with this identity.
    explicit FakeHttpServer(const TlsIdentity& tls, QObject* parent = nullptr);
    ~FakeHttpServer() override;

    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>" ("https://…" for a server with TLS)
    std::string baseUrl() const;

    // Every request received, in arrival order.
    const std::vector<HttpRequest>& requests() const { return requests_; }
    int count(const std::string& method, const std::string& path) const;
    void clearRequests() { requests_.clear(); }

protected:
    virtual HttpResponse handle(const HttpRequest& request) = 0;

private:
    void onConnection();
    void onReadable(QTcpSocket* socket);

    void listen();

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    quint16 port_ = 0;
    std::map<QTcpSocket*, QByteArray> pending_;
    std::vector<HttpRequest> requests_;
};

const char* reasonPhrase(int status);

// A fake whose answers come from one function (404 without it).
class ScriptedHttpServer : public FakeHttpServer {
public:
    using FakeHttpServer::FakeHttpServer;
    std::function<HttpResponse(const HttpRequest&)> answer;

protected:
    HttpResponse handle(const HttpRequest& request) override {
        return answer ? answer(request) : HttpResponse::empty(404);
    }
};

} // namespace chronar::test
