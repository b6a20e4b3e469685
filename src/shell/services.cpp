#include "shell/services.h"

#include "shell/logging.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QProcess>
#include <QString>
#include <QStringList>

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

void registerShellServices(CommandSurface& commands, ServiceDeps deps) {
    auto opener = deps.opener;
    commands.setSyncHandler("open_external", [opener](const Json& args) -> Json {
        try {
            opener(args.at("url").get<std::string>());
        } catch (const std::exception& e) {
            shellLog()->info("open_external: {}", e.what());
        }
        return nullptr;
    });
    commands.setSyncHandler("open_request", [opener](const Json& args) -> Json {
        try {
            opener("brix://" + args.at("tno").get<std::string>());
        } catch (const std::exception& e) {
            shellLog()->info("open_request: {}", e.what());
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
        shellLog()->warn("{}: {}", args.at("title").get<std::string>(),
                         args.at("message").get<std::string>());
        return nullptr;
    });
    commands.setSyncHandler("quit_app", [](const Json&) -> Json {
        shellLog()->info("quit requested");
        requestQuit();
        return nullptr;
    });
}

} // namespace chronar
