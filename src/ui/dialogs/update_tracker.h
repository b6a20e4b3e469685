// The update tracker of one view (the panel, the main window, the update window): whether a newer
// version is held, whether it is being applied, and the last failure of applying it. It checks
// when the view starts and, where the view has a check period, every period; a check that finds
// nothing or fails leaves a held update as it is.
#pragma once

#include "shell/updater.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace chronar {

class Scheduler;
struct ViewContext;

// What a tracker asks of the sign-in, the updater and the process.
struct UpdateSource {
    // The server token when it can be had without asking the user; none when it can't.
    std::function<QCoro::Task<std::optional<std::string>>()> silentToken;
    // The updater's check with these headers and this time-out; throws on failure.
    std::function<QCoro::Task<std::optional<UpdateInfo>>(Updater::Headers, std::chrono::milliseconds)> check;
    // Downloads, verifies and installs; gives the new program; throws on failure.
    std::function<QCoro::Task<std::filesystem::path>(UpdateInfo)> install;
    // Restarts into the new program; false when it can't.
    std::function<bool(const std::filesystem::path&)> restart;
};

// The page's sign-in and the shell's updater and restart; a source that never finds an update
// outside the shell or without server services.
UpdateSource updateSourceOf(ViewContext& context);

struct UpdateTrackerValue {
    std::optional<std::string> version; // of the held update
    bool busy = false;
    std::optional<std::string> error;

    bool operator==(const UpdateTrackerValue&) const = default;
};

class UpdateTracker : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckPeriodMs = 3600000;
    static constexpr std::chrono::milliseconds kCheckTimeout{15000};

    // `scheduler` runs the periodic check every `periodMs`; without a period the tracker checks
    // only when started.
    UpdateTracker(UpdateSource source, Scheduler* scheduler, std::optional<int> periodMs,
                  QObject* parent = nullptr);
    ~UpdateTracker() override;

    // The check at the view's start, and the periodic ones from now on.
    void start();

    const UpdateTrackerValue& value() const { return value_; }

    // Installs the held update and restarts (when one is held and nothing runs yet).
    void apply();
    // Drops the held update and the error.
    void dismiss();

    // The answer for now: none without a server token; throws when the check fails.
    QCoro::Task<std::optional<UpdateInfo>> checkForUpdate();
    // The check, its failure logged and counted as none.
    QCoro::Task<std::optional<UpdateInfo>> findUpdate();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> runCheck();
    QCoro::Task<void> runApply();
    void set(UpdateTrackerValue value);

    UpdateSource source_;
    Scheduler* scheduler_;
    std::optional<int> periodMs_;
    std::uint64_t timer_ = 0;
    std::optional<UpdateInfo> held_;
    UpdateTrackerValue value_;
    // Coroutines still running when the tracker goes see this turn false.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace chronar
