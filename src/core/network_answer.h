// The network replies of the code that awaits them: who deletes one, and whether an HTTP answer
// arrived whole. A reply can carry a status and still have lost the end of its body (the connection
// closed early): such an answer is no answer, and its partial text goes nowhere. Header-only: the
// callers link Qt Network, the other users of core don't.
#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>
#include <optional>
#include <string>

namespace chronar {

// A reply owned by the coroutine that awaits it. It goes with deleteLater: Qt may still be
// delivering its signals when the owner lets it go.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// The reason the answer is incomplete, without any of its text; nullopt for a whole answer (of any
// status).
inline std::optional<std::string> incompleteAnswer(const QNetworkReply& reply, const QByteArray& body) {
    const QNetworkReply::NetworkError error = reply.error();
    // Connection, proxy and protocol failures; HTTP statuses (content and server errors) are answers.
    const bool transport =
        (error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownProxyError) ||
        error == QNetworkReply::ProtocolFailure;
    if (transport) {
        return reply.errorString().toStdString();
    }
    // A decompressed body has another length than the one announced (Qt drops the header then).
    const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && !reply.hasRawHeader("Content-Encoding") &&
        body.size() < announced.toLongLong()) {
        return "the answer ended after " + std::to_string(body.size()) + " of " +
               std::to_string(announced.toLongLong()) + " bytes";
    }
    return std::nullopt;
}

} // namespace chronar
