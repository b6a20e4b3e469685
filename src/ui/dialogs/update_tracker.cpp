/*
 * Finds updates, holds the latest one found and applies it on request. Checks and installation run
 * as coroutines over the functions of an UpdateSource, and each visible change passes through
 * set(), which emits changed(). The busy flag keeps a second apply() out and makes running checks
 * drop their result. Since a coroutine can outlive the tracker, it copies what it needs before
 * waiting and tests the shared alive_ flag before touching members again.
 */
#include "ui/dialogs/update_tracker.h"

#include "core/log.h"
#include "ledger/scheduler.h"
#include "server/server_services.h"
#include "shell/process.h"
#include "ui/dialogs/update_texts.h"
#include "ui/view_context.h"

namespace chronar {

namespace {

// Adds an UpdateFailure's detail in brackets, as in "message (detail)". Only the log gets this
// form; the view is given what() alone.
std::string failureText(const std::exception& e) {
    if (const auto* failure = dynamic_cast<const UpdateFailure*>(&e); failure && !failure->detail().empty()) {
        return std::string(failure->what()) + " (" + failure->detail() + ")";
    }
    return e.what();
}

} // namespace

UpdateSource updateSourceOf(ViewContext& context) {
    UpdateSource source;
    Updater* updater = context.page.updater();
    // The functions stay empty here, which checkForUpdate() answers with no update and runApply()
    // with a failure.
    if (!updater || !context.server) {
        return source;
    }
    // Captured by value, so the sign-in service lives as long as any copy of the source; the
    // updater is held by plain pointer and has to outlive them.
    std::shared_ptr<SignInService> signIn = context.server->sharedSignIn();
    source.silentToken = [signIn]() { return signIn->trySilent(); };
    source.check = [updater](Updater::Headers headers, std::chrono::milliseconds timeout) {
        return updater->check(std::move(headers), timeout);
    };
    source.install = [updater](UpdateInfo update) { return updater->downloadAndInstall(std::move(update)); };
    source.restart = [](const std::filesystem::path& program) {
        return restartProcess(QString::fromStdString(program.string()));
    };
    return source;
}

UpdateTracker::UpdateTracker(UpdateSource source, Scheduler* scheduler, std::optional<int> periodMs,
                             QObject* parent)
    : QObject(parent), source_(std::move(source)), scheduler_(scheduler), periodMs_(periodMs) {}

UpdateTracker::~UpdateTracker() {
    *alive_ = false;
    if (scheduler_ && timer_) {
        scheduler_->cancel(timer_);
    }
}

void UpdateTracker::start() {
    runCheck();
    // A timer_ of 0 means none is set, so calling start() again runs another check but adds no
    // second timer.
    if (scheduler_ && periodMs_ && !timer_) {
        timer_ = scheduler_->every(*periodMs_, [this] { runCheck(); });
    }
}

QCoro::Task<std::optional<UpdateInfo>> UpdateTracker::checkForUpdate() {
    if (!source_.silentToken || !source_.check) {
        co_return std::nullopt;
    }
    // The copy keeps the functions and their captures alive across both awaits, even if the
    // tracker is destroyed meanwhile.
    const UpdateSource source = source_;
    const std::optional<std::string> token = co_await source.silentToken();
    if (!token) {
        co_return std::nullopt;
    }
    Updater::Headers headers;
    headers.emplace_back(QByteArrayLiteral("Authorization"), QByteArray::fromStdString("Bearer " + *token));
    co_return co_await source.check(std::move(headers), kCheckTimeout);
}

QCoro::Task<std::optional<UpdateInfo>> UpdateTracker::findUpdate() {
    try {
        co_return co_await checkForUpdate();
    } catch (const std::exception& e) {
        log::standard.warn("{} {}", update_text::kLogCheckFailed, failureText(e));
    }
    co_return std::nullopt;
}

QCoro::Task<void> UpdateTracker::runCheck() {
    const std::shared_ptr<bool> alive = alive_;
    std::optional<UpdateInfo> found = co_await findUpdate();
    // Nothing is held before the first check, so holding its "none" changes nothing; later checks
    // that find nothing leave the held update. One being applied stays as it is.
    if (!*alive || !found || value_.busy) {
        co_return;
    }
    held_ = std::move(found);
    // Only the version changes, so the error of an earlier attempt stays. Finding the same version
    // again leaves the value equal, and set() then emits nothing.
    UpdateTrackerValue next = value_;
    next.version = held_->version;
    set(next);
}

void UpdateTracker::apply() {
    if (!held_ || value_.busy) {
        return;
    }
    runApply();
}

QCoro::Task<void> UpdateTracker::runApply() {
    const std::shared_ptr<bool> alive = alive_;
    const UpdateSource source = source_;
    // A copy, because dismiss() can empty held_ while the installation runs.
    UpdateInfo update = *held_;
    set({value_.version, true, std::nullopt});
    try {
        try {
            // Looks once more for a newer update before downloading; if the check finds none or
            // fails, the held one is installed.
            if (std::optional<UpdateInfo> fresh = co_await checkForUpdate()) {
                update = std::move(*fresh);
            }
        } catch (const std::exception& e) {
            log::standard.warn("{} {}", update_text::kLogRecheckFailed, failureText(e));
        }
        if (!source.install) {
            throw UpdateFailure("aktualizace tu nejsou k dispozici");
        }
        const std::filesystem::path program = co_await source.install(update);
        // A missing restart function counts as a failed restart. The program path goes in as
        // detail and so reaches the log only.
        if (!source.restart || !source.restart(program)) {
            throw UpdateFailure(update_text::kRestartFailed, program.string());
        }
        // The program quits and starts the new version: nothing follows here.
    } catch (const std::exception& e) {
        log::standard.error("{} {}", update_text::kLogApplyFailed, failureText(e));
        // held_ is untouched by a failure, so with busy cleared apply() can try again unless the
        // update was dismissed.
        if (*alive) {
            set({value_.version, false, std::string(e.what())});
        }
    }
}

void UpdateTracker::dismiss() {
    if (!held_ && !value_.error) {
        return;
    }
    // Busy is carried over because a running installation isn't stopped. The dismissal isn't
    // remembered either: a later check that finds an update holds it again.
    held_.reset();
    set({std::nullopt, value_.busy, std::nullopt});
}

void UpdateTracker::set(UpdateTrackerValue value) {
    if (value == value_) {
        return;
    }
    value_ = std::move(value);
    Q_EMIT changed();
}

} // namespace chronar
