// Timers behind a small interface, so tests can drive the ledger's timers with a fake clock.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>

class QTimer;

namespace chronar {

class Scheduler {
public:
    using Id = std::uint64_t;
    virtual ~Scheduler() = default;
    // Runs `fn` once, `ms` from now.
    virtual Id after(int ms, std::function<void()> fn) = 0;
    // Runs `fn` every `ms` until cancelled.
    virtual Id every(int ms, std::function<void()> fn) = 0;
    // Cancelling an id that already fired or was cancelled does nothing.
    virtual void cancel(Id id) = 0;
};

// The real timers of the Qt event loop.
class QtScheduler final : public QObject, public Scheduler {
public:
    explicit QtScheduler(QObject* parent = nullptr) : QObject(parent) {}
    ~QtScheduler() override;
    Id after(int ms, std::function<void()> fn) override;
    Id every(int ms, std::function<void()> fn) override;
    void cancel(Id id) override;

private:
    Id start(int ms, bool once, std::function<void()> fn);
    Id next_ = 1;
    std::map<Id, QTimer*> timers_;
};

} // namespace chronar
