/*
 * A single coroutine checks the URL, posts the encoded form, waits for the reply and then sorts
 * the outcome: no HTTP answer, a partial one, a body that isn't text, or the body itself.
 */
#include "shell/token_request.h"

#include "core/log.h"
#include "core/network_answer.h"
#include "core/text.h"
#include "shell/command_surface.h"
#include "shell/config.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace chronar {

// The URL and the form are taken by value, so they live in the coroutine's frame while it is
// suspended. The network manager is only referenced and must outlive the request.
QCoro::Task<std::string> postTokenForm(QNetworkAccessManager& network, std::string url, FormPairs form) {
    if (!secureUrl(url)) {
        throw CommandFailure("token requests go over https only");
    }
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    const std::string body = formEncode(form);
    const ReplyPtr reply(network.post(request, QByteArray::fromStdString(body)));
    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The attribute is set once an HTTP response has arrived, so a 400 passes here and its body
    // reaches the caller.
    if (!status.isValid()) {
        const std::string error = reply->errorString().toStdString();
        log::shell.warn("token request to {} got no answer: {}", url, error);
        throw CommandFailure(error);
    }
    const QByteArray answer = reply->readAll();
    if (auto problem = incompleteAnswer(*reply, answer)) {
        log::shell.warn("token request to {}: HTTP {}, the answer is incomplete: {}", url, status.toInt(),
                        *problem);
        throw CommandFailure(*problem);
    }
    log::shell.info("token request to {}: HTTP {}", url, status.toInt());
    if (!isValidUtf8(std::string_view(answer.constData(), static_cast<std::size_t>(answer.size())))) {
        throw CommandFailure("the token endpoint's answer is not valid UTF-8");
    }
    co_return answer.toStdString();
}

} // namespace chronar
