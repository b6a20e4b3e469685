// Start at login on macOS: a per-user launch agent that runs the program at login.
#include "shell/autostart.h"

#include <QSaveFile>
#include <QString>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace chronar {

namespace fs = std::filesystem;

namespace {

// Works in one pass over the input, so the ampersand of an inserted entity isn't escaped again.
// Quotes are left alone because the results go between tags, not into attributes.
std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The launch agent's file is the whole state: present means enabled. Nothing here tells launchd
// about a change, so writing the file doesn't start the program at once.
class LaunchAgent final : public Autostart {
public:
    LaunchAgent(std::string appId, std::string executable)
        : appId_(std::move(appId)), executable_(std::move(executable)) {}

    bool isEnabled() override {
        std::error_code ec;
        // A file system error reads as not enabled; an unknown home still throws, from path().
        return fs::is_regular_file(path(), ec);
    }

    void enable() override {
        const fs::path file = path();
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        if (ec) {
            throw std::runtime_error("can't create " + file.parent_path().string() + ": " + ec.message());
        }
        // The program is an element of an argument array and passes through no shell, so a path
        // with spaces needs XML escaping but no quoting.
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                 "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                 "<plist version=\"1.0\"><dict>\n"
                                 "<key>Label</key><string>" +
                                 xmlEscaped(appId_) +
                                 "</string>\n"
                                 "<key>ProgramArguments</key><array><string>" +
                                 xmlEscaped(executable_) +
                                 "</string></array>\n"
                                 "<key>RunAtLoad</key><true/>\n"
                                 "</dict></plist>\n";
        // The text goes to a temporary file, and commit() puts it in place of an existing agent;
        // if a step fails, the old file stays. Enabling again thus also updates the executable's
        // path.
        QSaveFile out(QString::fromStdString(file.string()));
        if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
            !out.commit()) {
            throw std::runtime_error("can't write " + file.string() + ": " + out.errorString().toStdString());
        }
    }

    void disable() override {
        std::error_code ec;
        // Removing a file that isn't there sets no error, so this can be called when already
        // disabled.
        fs::remove(path(), ec);
        if (ec) {
            throw std::runtime_error("can't remove " + path().string() + ": " + ec.message());
        }
    }

private:
    // Worked out on each call, so HOME is read at the time of use. The identifier names the file
    // and is also the Label inside it, which keeps the two in step.
    fs::path path() const {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            throw std::runtime_error("no home directory known for the launch agent");
        }
        return fs::path(home) / "Library" / "LaunchAgents" / (appId_ + ".plist");
    }

    std::string appId_;
    std::string executable_;
};

} // namespace

// Reads no environment and writes nothing; a missing home shows up at the first operation.
std::unique_ptr<Autostart> makeAutostart(const std::string& appId, const std::string& executable) {
    return std::make_unique<LaunchAgent>(appId, executable);
}

} // namespace chronar
