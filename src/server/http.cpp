#include "server/http.h"

#include "server/errors.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace chronar {

QCoro::Task<HttpAnswer> sendHttp(QNetworkAccessManager& network, HttpCall call) {
    QNetworkRequest request(QUrl(QString::fromStdString(call.url)));
    for (const auto& [name, value] : call.headers) {
        request.setRawHeader(name, value);
    }
    const QByteArray verb = QByteArray::fromStdString(call.method);
    QNetworkReply* raw = call.body
                             ? network.sendCustomRequest(request, verb, QByteArray::fromStdString(*call.body))
                             : network.sendCustomRequest(request, verb);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        raw, [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        throw NetworkError(reply->errorString().toStdString());
    }
    co_return HttpAnswer{status.toInt(), reply->readAll()};
}

Json parseJsonBody(const QByteArray& body) {
    try {
        return Json::parse(body.constBegin(), body.constEnd());
    } catch (const Json::parse_error& e) {
        throw JsonError(e.what());
    }
}

std::optional<Json> tryParseJson(const QByteArray& body) {
    Json value = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

std::string trimTrailingSlashes(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

} // namespace chronar
