/*
 * Passes links to the server lookup, each in its own coroutine: first those from the program's
 * start, then those that arrive by signal. Setup errors and lookup errors are caught separately,
 * and both end as console warnings.
 */
#include "ui/link_handling.h"

#include "ledger/ticket_link.h"
#include "server/errors.h"
#include "server/server_services.h"

#include <QtGlobal>

namespace chronar {

LinkHandling::LinkHandling(DeepLinks& links, ServerServices& server, QObject* parent)
    : QObject(parent), server_(server) {
    try {
        connect(&links, &DeepLinks::opened, this, [this](const QStringList& urls) {
            // Each on its own: none waits for another.
            for (const QString& url : urls) {
                // The returned task is dropped on purpose: a QCoro task starts at once and runs on
                // without an owner.
                handle(url);
            }
        });
        for (const QString& url : links.startUrls()) {
            handle(url);
        }
    } catch (const std::exception& e) {
        qWarning("%s %s", kLinkSetupFailedText, e.what());
        // A failed setup also ends the listening, so later links aren't handled either.
        disconnect(&links, nullptr, this, nullptr);
    }
}

QCoro::Task<void> LinkHandling::handle(QString url) {
    const std::optional<std::string> text = chronarLinkText(url.toStdString());
    if (!text) {
        co_return;
    }
    // Only values from here on: the handler may be gone when the lookup ends.
    std::string failure;
    try {
        co_await server_.lookUpAndActivate(*text);
        co_return;
    } catch (const UiError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    qWarning("%s %s %s", kLinkFailedText, qUtf8Printable(url), failure.c_str());
}

} // namespace chronar
