// A tiny HTTP/1.1 server on 127.0.0.1 for the fakes: parses each request (line, headers, body by
// Content-Length), hands it to handle() and writes the answer, optionally after a delay. Every
// answer closes its connection. Runs on the test's event loop.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

#include <functional>
#include <map>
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

    static HttpResponse json(int status, const std::string& body) { return {status, body}; }
    static HttpResponse empty(int status) { return {status, {}, {}}; }
    static HttpResponse redirect(const std::string& location) {
        HttpResponse r{302, {}, {}};
        r.headers.emplace_back("Location", location);
        return r;
    }
};

class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>"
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

    QTcpServer server_;
    quint16 port_ = 0;
    std::map<QTcpSocket*, QByteArray> pending_;
    std::vector<HttpRequest> requests_;
};

const char* reasonPhrase(int status);

} // namespace chronar::test
