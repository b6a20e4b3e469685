// Link handling of the owner page: every chronar:// link the program was started with, and every
// one a later start hands over, activates the request it names (the number lookup). Failures go to
// the console only.
#pragma once

#include "shell/deep_links.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <string>

namespace chronar {

class ServerServices;

inline constexpr const char* kLinkSetupFailedText = "Inicializace deep-linků selhala:";
inline constexpr const char* kLinkFailedText = "Deep link – požadavek se nepodařilo aktivovat:";

class LinkHandling : public QObject {
    Q_OBJECT
public:
    // Starts at once: call it once the owner's ledger has loaded, so that a link that started the
    // program goes to the loaded ledger.
    LinkHandling(DeepLinks& links, ServerServices& server, QObject* parent = nullptr);

    // One URL: ignored unless it names something; otherwise looked up and activated.
    QCoro::Task<void> handle(QString url);

private:
    ServerServices& server_;
};

} // namespace chronar
