// Start at login: the per-user login item the settings window switches on and off.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace chronar {

// Every operation throws std::runtime_error with the reason when it fails; the settings window shows
// that text.
class Autostart {
public:
    virtual ~Autostart() = default;
    virtual bool isEnabled() = 0;
    virtual void enable() = 0;
    virtual void disable() = 0;
};

// The platform's login item for this program, started with no extra arguments.
// Linux: "<appId>.desktop" in $XDG_CONFIG_HOME/autostart (else ~/.config/autostart).
// macOS: a launch agent "<appId>.plist" in ~/Library/LaunchAgents.
std::unique_ptr<Autostart> makeAutostart(const std::string& appId, const std::string& executable);

#if !defined(__APPLE__)
// The XDG autostart entry in `directory()` (looked up at each call, so a missing home shows up as
// the operation's failure).
class XdgAutostart final : public Autostart {
public:
    XdgAutostart(std::function<std::filesystem::path()> directory, std::string appId, std::string executable);
    bool isEnabled() override;
    void enable() override;
    void disable() override;

    std::filesystem::path entryPath() const;
    // The desktop entry's text.
    std::string entryText() const;

private:
    std::function<std::filesystem::path()> directory_;
    std::string appId_;
    std::string executable_;
};

// The autostart folder: $XDG_CONFIG_HOME/autostart, else ~/.config/autostart. Throws when neither
// is known.
std::filesystem::path xdgAutostartDirectory();

// One program path as a desktop entry's Exec value: quoted when it holds reserved characters, with
// the escapes of the Exec key and of the entry's string values applied.
std::string desktopExecValue(const std::string& program);
#endif

} // namespace chronar
