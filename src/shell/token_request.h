// The form POST of the sign-in's token requests. Any HTTP answer gives its body, whatever the
// status; only a request that got no answer at all fails.
#pragma once

#include "shell/form_encoding.h"

#include <QCoro/QCoroTask>

#include <string>

class QNetworkAccessManager;

namespace chronar {

// Whether a token request may go to this URL: https, or plain http to the loop-back interface
// (where nothing can read or alter it on the way; the test fakes run there).
bool tokenUrlAllowed(const std::string& url);

// POSTs the pairs form-encoded to the URL with the client's defaults (certificate checks on) and
// gives the answer's body as text. Throws CommandFailure with the client's error text, or when the
// body isn't UTF-8 or the URL isn't allowed. Runs asynchronously on the caller's event loop.
QCoro::Task<std::string> postTokenForm(QNetworkAccessManager& network, std::string url, FormPairs form);

} // namespace chronar
