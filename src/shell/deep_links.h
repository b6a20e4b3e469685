// The deep-link facility: the chronar:// links the program was started with, and a notification
// whenever the running program is asked to open more (a later start hands its links over, see
// single_instance.h). Only the owner page's link handling listens.
#pragma once

#include <QObject>
#include <QStringList>

#include <string_view>

namespace chronar {

inline constexpr const char* kUrlScheme = "chronar";

// Whether the text, trimmed, starts with "chronar:" in any case.
bool isChronarUrl(std::string_view text);

// The arguments that are links of the program's scheme, in order (what a desktop entry's "%u"
// hands over); the program's own options and anything else are left out.
QStringList linkArguments(const QStringList& arguments);

class DeepLinks : public QObject {
    Q_OBJECT
public:
    explicit DeepLinks(QStringList startUrls = {}, QObject* parent = nullptr)
        : QObject(parent), startUrls_(std::move(startUrls)) {}

    // The links that started the program (possibly none).
    const QStringList& startUrls() const { return startUrls_; }
    // The running program is asked to open these.
    void open(const QStringList& urls) {
        if (!urls.isEmpty()) {
            Q_EMIT opened(urls);
        }
    }

Q_SIGNALS:
    void opened(const QStringList& urls);

private:
    QStringList startUrls_;
};

} // namespace chronar
