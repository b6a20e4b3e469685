// The pages' HTTP calls to the company server: one request, its status and body, and the JSON
// readings shared by the sign-in and the API client.
#pragma once

#include "core/json.h"
#include "shell/event_bus.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace chronar {

struct HttpAnswer {
    int status = 0;
    QByteArray body;
};

struct HttpCall {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    std::optional<std::string> body;
};

// Sends the call and gives any HTTP answer, whatever its status. Throws NetworkError when there is
// no answer at all or only a part of one.
QCoro::Task<HttpAnswer> sendHttp(QNetworkAccessManager& network, HttpCall call);

// The body as JSON; throws JsonError saying where the parser stopped (never what it read there).
Json parseJsonBody(const QByteArray& body);
// The body as JSON, or nullopt when it isn't JSON.
std::optional<Json> tryParseJson(const QByteArray& body);

// The base URL without its trailing "/" characters.
std::string trimTrailingSlashes(std::string url);

} // namespace chronar
