#include "shell/token_request.h"

#include "core/text.h"
#include "shell/command_surface.h"
#include "shell/logging.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace chronar {

bool tokenUrlAllowed(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) {
        return false;
    }
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return true;
    }
    const QString host = parsed.host().toLower();
    return scheme == QLatin1String("http") &&
           (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
            host == QLatin1String("::1"));
}

QCoro::Task<std::string> postTokenForm(QNetworkAccessManager& network, std::string url, FormPairs form) {
    if (!tokenUrlAllowed(url)) {
        throw CommandFailure("token requests go over https only");
    }
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    const std::string body = formEncode(form);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        network.post(request, QByteArray::fromStdString(body)), [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const std::string error = reply->errorString().toStdString();
        shellLog()->warn("token request to {} got no answer: {}", url, error);
        throw CommandFailure(error);
    }
    const QByteArray answer = reply->readAll();
    shellLog()->info("token request to {}: HTTP {}", url, status.toInt());
    if (!isValidUtf8(std::string_view(answer.constData(), static_cast<std::size_t>(answer.size())))) {
        throw CommandFailure("the token endpoint's answer is not valid UTF-8");
    }
    co_return answer.toStdString();
}

} // namespace chronar
