// Start at login on Linux desktops: an XDG autostart entry.
#include "shell/autostart.h"

#include <QSaveFile>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace chronar {

namespace fs = std::filesystem;

std::filesystem::path xdgAutostartDirectory() {
    // A relative value is passed over and HOME is tried instead.
    if (const char* config = std::getenv("XDG_CONFIG_HOME");
        config && *config && fs::path(config).is_absolute()) {
        return fs::path(config) / "autostart";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return fs::path(home) / ".config" / "autostart";
    }
    throw std::runtime_error("no home directory known for the autostart entry");
}

// Quotes first, then escapes the result as a string value. The path /opt/my app/100% gets quotes
// for its space and a doubled percent sign: "/opt/my app/100%%". A dollar sign gets one backslash
// from the quoting, which the second pass doubles to two.
std::string desktopExecValue(const std::string& program) {
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#`()";
    std::string arg;
    // The percent sign isn't among these, since quoting wouldn't help it; the second pass handles
    // it whether or not the argument is quoted.
    if (program.find_first_of(reserved) == std::string::npos) {
        arg = program;
    } else {
        arg = "\"";
        for (const char c : program) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') {
                arg += '\\';
            }
            arg += c;
        }
        arg += '"';
    }
    // The escapes of string values come on top of the quoting, and % starts a field code.
    std::string value;
    // Has to come second, as the backslashes added by the quoting need escaping too.
    for (const char c : arg) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        case '%':
            value += "%%";
            break;
        default:
            value += c;
        }
    }
    return value;
}

// The directory comes as a function and is asked for on each use, so an unknown home throws from
// the operation that needs it, not from here.
XdgAutostart::XdgAutostart(std::function<fs::path()> directory, std::string appId, std::string executable)
    : directory_(std::move(directory)), appId_(std::move(appId)), executable_(std::move(executable)) {}

fs::path XdgAutostart::entryPath() const {
    return directory_() / (appId_ + ".desktop");
}

std::string XdgAutostart::entryText() const {
    std::ostringstream text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=Chronar\n"
         << "Exec=" << desktopExecValue(executable_) << "\n"
         << "Terminal=false\n"
         << "X-GNOME-Autostart-enabled=true\n";
    return text.str();
}

bool XdgAutostart::isEnabled() {
    const fs::path path = entryPath();
    std::error_code ec;
    // A file system error counts as not enabled, but entryPath() may still throw.
    if (!fs::is_regular_file(path, ec)) {
        return false;
    }
    // An entry switched off by the desktop's own session settings stays in place, marked.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") {
            return false;
        }
    }
    return true;
}

void XdgAutostart::enable() {
    const fs::path path = entryPath();
    std::error_code ec;
    // A directory that already exists is no error here.
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
        throw std::runtime_error("can't create " + path.parent_path().string() + ": " + ec.message());
    }
    // Writes to a temporary file that replaces the entry on commit(), so a failed write leaves the
    // old entry as it was. Replacing the whole file also removes a mark that had switched the
    // entry off.
    QSaveFile file(QString::fromStdString(path.string()));
    const std::string text = entryText();
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
        !file.commit()) {
        throw std::runtime_error("can't write " + path.string() + ": " + file.errorString().toStdString());
    }
}

void XdgAutostart::disable() {
    const fs::path path = entryPath();
    std::error_code ec;
    // A missing file sets no error, so disabling twice is fine.
    fs::remove(path, ec);
    if (ec) {
        throw std::runtime_error("can't remove " + path.string() + ": " + ec.message());
    }
}

std::unique_ptr<Autostart> makeAutostart(const std::string& appId, const std::string& executable) {
    // The function itself is handed over, not its result, so the environment is read later.
    return std::make_unique<XdgAutostart>(xdgAutostartDirectory, appId, executable);
}

} // namespace chronar
