/*
 * Plays the browser's part in a sign-in through chained asynchronous requests. The command handler
 * calls open(), whose reply yields the redirect, and visitLoopback() then requests that address.
 * Everything after the first request runs from finished signals, so a test must keep the event
 * loop running before it reads the recorded pages.
 */
#include "support/scripted_browser.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace chronar::test {

void ScriptedBrowser::install(CommandSurface& commands) {
    commands.setSyncHandler("open_external", [this](const Json& args) {
        // Thrown before open(), so a failed opener leaves `opened` empty.
        if (mode == Mode::Fail) {
            throw CommandFailure("no browser");
        }
        open(args.at("url").get<std::string>());
        return Json(nullptr);
    });
}

void ScriptedBrowser::open(const std::string& url) {
    opened.push_back(url);
    if (mode == Mode::Ignore) {
        return;
    }
    QNetworkRequest request{QUrl(QString::fromStdString(url), QUrl::StrictMode)};
    // The redirect must stay unfollowed: its Location header is read below, and the loop-back
    // visit is made and recorded separately.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network_.get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const QUrl location = reply->header(QNetworkRequest::LocationHeader).toUrl();
        // The comparison is literal: a redirect to "localhost" is dropped too.
        if (!location.isValid() || location.host() != QLatin1String("127.0.0.1")) {
            return;
        }
        if (mode == Mode::FaviconFirst) {
            // The icon request reaches the receiver first; the redirect itself follows it.
            QUrl icon = location;
            icon.setPath(QStringLiteral("/favicon.ico"));
            // A null query removes it, so the recorded target is just "/favicon.ico".
            icon.setQuery(QString());
            visitLoopback(icon, [this, location] { visitLoopback(location, {}); });
        } else {
            visitLoopback(location, {});
        }
    });
}

void ScriptedBrowser::visitLoopback(const QUrl& url, std::function<void()> then) {
    // Recorded on sending, whereas pages are added only on success, so the two lists can differ in
    // length.
    loopbackTargets.push_back(
        url.path(QUrl::FullyEncoded).toStdString() +
        (url.hasQuery() ? "?" + url.query(QUrl::FullyEncoded).toStdString() : std::string()));
    QNetworkReply* reply = network_.get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::finished, this, [this, reply, then = std::move(then)] {
        reply->deleteLater();
        if (reply->error() == QNetworkReply::NoError) {
            loopbackPages.push_back(reply->readAll().toStdString());
        }
        // Runs after an error too, so a refused icon doesn't hold back the redirect.
        if (then) {
            then();
        }
    });
}

} // namespace chronar::test
