// The program's texts (UTF-8 in the sources and the ledger) as Qt strings.
#pragma once

#include <QString>

#include <string>

namespace chronar {

inline QString qs(const char* text) {
    return QString::fromUtf8(text);
}

inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace chronar
