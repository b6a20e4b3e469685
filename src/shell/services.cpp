#include "shell/services.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cctype>
#include <filesystem>
#include <stdexcept>

namespace chronar {

namespace fs = std::filesystem;

Opener systemOpener() {
    return [](const std::string& target) {
#ifdef Q_OS_MACOS
        const QString program = QStringLiteral("/usr/bin/open");
#else
        const QString program = QStringLiteral("xdg-open");
#endif
        // The target is one argument of a program, never a shell line; a leading dash would make
        // it an option of that program, so such a target isn't opened at all.
        if (target.empty() || target.front() == '-') {
            throw std::runtime_error("refusing to open \"" + target + "\"");
        }
        QProcess process;
        process.setProgram(program);
        process.setArguments({QString::fromStdString(target)});
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        if (!process.startDetached()) {
            throw std::runtime_error("can't start " + program.toStdString() + ": " +
                                     process.errorString().toStdString());
        }
    };
}

void requestQuit() {
    if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }
}

std::optional<std::string> externalUrlProblem(std::string_view url) {
    // RFC 3986: a letter, then letters, digits, "+", "-" and "."; then the colon.
    std::size_t colon = 0;
    while (colon < url.size() && url[colon] != ':') {
        const unsigned char c = static_cast<unsigned char>(url[colon]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && (colon == 0 || !other)) {
            return std::string("not a URL with a scheme");
        }
        ++colon;
    }
    if (colon == 0 || colon == url.size()) {
        return std::string("not a URL with a scheme");
    }
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "tel") {
        return "the scheme \"" + scheme + "\" is not opened (only http, https, mailto and tel)";
    }
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            return std::string("the URL contains a control character");
        }
    }
    return std::nullopt;
}

void registerShellServices(CommandSurface& commands, ServiceDeps deps) {
    auto opener = deps.opener;
    commands.setSyncHandler("open_external", [opener](const Json& args) -> Json {
        const auto& url = args.at("url").get_ref<const std::string&>();
        // Whatever handles other schemes (file:, a program's own links, ...) is not the browser
        // this command is for; a page must not be able to start it.
        if (auto problem = externalUrlProblem(url)) {
            throw CommandFailure("open_external: " + *problem);
        }
        try {
            opener(url);
        } catch (const std::exception& e) {
            log::shell.info("open_external: {}", e.what());
        }
        return nullptr;
    });
    commands.setSyncHandler("open_request", [opener](const Json& args) -> Json {
        try {
            opener("brix://" + args.at("tno").get<std::string>());
        } catch (const std::exception& e) {
            log::shell.info("open_request: {}", e.what());
        }
        return nullptr;
    });
    commands.setSyncHandler("open_log", [opener, logDir = deps.logDir](const Json&) -> Json {
        fs::path dir;
        try {
            dir = logDir();
        } catch (const std::exception& e) {
            throw CommandFailure(e.what());
        }
        const fs::path file = dir / kLogFileName;
        std::error_code ec;
        fs::path target = file;
        if (!fs::exists(file, ec) || ec) {
            // Nothing logged yet: show the (new) directory rather than fail.
            fs::create_directories(dir, ec);
            target = dir;
        }
        try {
            opener(target.string());
        } catch (const std::exception& e) {
            throw CommandFailure(e.what());
        }
        return nullptr;
    });
    commands.setSyncHandler("show_error_dialog", [](const Json& args) -> Json {
        log::shell.warn("{}: {}", args.at("title").get<std::string>(), args.at("message").get<std::string>());
        return nullptr;
    });
    // The installation registers the chronar: scheme (the desktop entry's MimeType, the bundle's
    // URL types): it is in place once the program is installed, and nothing changes it at run time.
    commands.setSyncHandler("is_url_scheme_registered", [](const Json&) -> Json { return true; });
    commands.setSyncHandler("register_url_scheme",
                            [](const Json&) -> Json { return kSchemeRegisteredByInstallation; });
    commands.setSyncHandler("quit_app", [](const Json&) -> Json {
        log::shell.info("quit requested");
        requestQuit();
        return nullptr;
    });
}

} // namespace chronar
