// The form POST of the sign-in's token requests. Any HTTP answer gives its body, whatever the
// status; only a request that got no answer, or only a part of one, fails.
#pragma once

#include "shell/form_encoding.h"

#include <QCoro/QCoroTask>

#include <string>

class QNetworkAccessManager;

namespace chronar {

// POSTs the pairs form-encoded to the URL with the client's defaults (certificate checks on) and
// gives the answer's body as text. Throws CommandFailure with the client's error text, when the
// answer is cut off, or when the body isn't UTF-8 or the URL isn't secureUrl. Runs asynchronously on the
// caller's event loop.
QCoro::Task<std::string> postTokenForm(QNetworkAccessManager& network, std::string url, FormPairs form);

} // namespace chronar
