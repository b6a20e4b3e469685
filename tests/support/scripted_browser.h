// A scripted stand-in for the user's browser: "opens" the authorization URL by requesting it,
// and follows the identity provider's redirect to the loop-back receiver, as a browser would once
// the user has signed in. In-process tests install it as the "open_external" command.
#pragma once

#include "shell/command_surface.h"

#include <QNetworkAccessManager>
#include <QObject>

#include <functional>
#include <string>
#include <vector>

namespace chronar::test {

class ScriptedBrowser : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        Follow,       // request the URL, follow its redirect to the loop-back receiver
        Ignore,       // the user never finishes signing in
        FaviconFirst, // like Follow, but ask the loop-back for its site icon first
        Fail,         // the opener fails
    };

    Mode mode = Mode::Follow;
    // Every URL handed to the browser, and every page it got back from the loop-back receiver.
    std::vector<std::string> opened;
    std::vector<std::string> loopbackPages;
    // The request targets it sent to the loop-back receiver.
    std::vector<std::string> loopbackTargets;

    // Registers "open_external" on the surface; the command answers at once, like an opener.
    void install(CommandSurface& commands);
    void open(const std::string& url);

private:
    void visitLoopback(const QUrl& url, std::function<void()> then);
    QNetworkAccessManager network_;
};

} // namespace chronar::test
