/*
 * Turns one HttpCall into a status and a body, and reads such bodies as JSON. sendHttp keeps two
 * outcomes apart: an HTTP answer, returned whatever its status, and a missing or cut-off one,
 * thrown as NetworkError. Callers judge the status themselves, then use parseJsonBody when bad
 * JSON is a failure or tryParseJson when they can do without the body.
 */
#include "server/http.h"

#include "core/network_answer.h"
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
    const ReplyPtr reply(raw);
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The attribute is set once an HTTP status has arrived, so a 404 passes here and a refused
    // connection doesn't.
    if (!status.isValid()) {
        throw NetworkError(reply->errorString().toStdString());
    }
    QByteArray body = reply->readAll();
    if (auto problem = incompleteAnswer(*reply, body)) {
        throw NetworkError(*problem);
    }
    co_return HttpAnswer{status.toInt(), std::move(body)};
}

Json parseJsonBody(const QByteArray& body) {
    try {
        return Json::parse(body.constBegin(), body.constEnd());
    } catch (const Json::parse_error& e) {
        // The parser's own message ends with the text it was reading, which can be a token: only
        // the place goes into the error.
        throw JsonError("the answer is not JSON (parse error at byte " + std::to_string(e.byte) + ")");
    }
}

std::optional<Json> tryParseJson(const QByteArray& body) {
    // With exceptions off, bad text gives a discarded value. The text null is valid JSON and comes
    // back as a Json null, not as nullopt.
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
