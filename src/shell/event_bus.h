// The event side of the contract between the shell and the pages: named broadcasts with an
// immutable, shared payload, delivered on the GUI thread to every listener in emission order.
#pragma once

#include <QObject>

#include "core/json.h"
#include "shell/events.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace chronar {

// A payload is built once by the emitter and shared by every listener. Its JSON form is made only
// when somebody asks for it, so a typed payload (the ledger state) can travel without being
// serialised at all.
class EventPayload {
public:
    virtual ~EventPayload() = default;
    const Json& json() const;

protected:
    virtual Json makeJson() const = 0;

private:
    mutable std::once_flag jsonOnce_;
    mutable Json json_;
};

using Payload = std::shared_ptr<const EventPayload>;

class JsonPayload final : public EventPayload {
public:
    explicit JsonPayload(Json value) : value_(std::move(value)) {}

protected:
    Json makeJson() const override { return value_; }

private:
    Json value_;
};

// A typed value with a way to turn it into JSON on demand.
template <class T> class ValuePayload final : public EventPayload {
public:
    ValuePayload(T value, std::function<Json(const T&)> toJson)
        : value_(std::move(value)), toJson_(std::move(toJson)) {}
    const T& value() const { return value_; }

protected:
    Json makeJson() const override { return toJson_(value_); }

private:
    T value_;
    std::function<Json(const T&)> toJson_;
};

inline Payload makePayload(Json value) {
    return std::make_shared<const JsonPayload>(std::move(value));
}

template <class T> Payload makeValuePayload(T value, std::function<Json(const T&)> toJson) {
    return std::make_shared<const ValuePayload<T>>(std::move(value), std::move(toJson));
}

// The typed value of a payload, or nullptr when it carries another type (or only JSON).
template <class T> const T* payloadValue(const Payload& payload) {
    auto* typed = dynamic_cast<const ValuePayload<T>*>(payload.get());
    return typed ? &typed->value() : nullptr;
}

class EventBus : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const Payload&)>;

    // Listening ends when the subscription is destroyed or reset.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }
        void reset();
        explicit operator bool() const { return static_cast<bool>(entry_); }

    private:
        friend class EventBus;
        struct Entry;
        Subscription(std::weak_ptr<EventBus*> bus, std::string name, std::shared_ptr<Entry> entry)
            : bus_(std::move(bus)), name_(std::move(name)), entry_(std::move(entry)) {}
        std::weak_ptr<EventBus*> bus_;
        std::string name_;
        std::shared_ptr<Entry> entry_;
    };

    explicit EventBus(QObject* parent = nullptr);
    ~EventBus() override;

    [[nodiscard]] Subscription listen(const std::string& name, Handler handler);

    // Thread-safe. Delivery always happens later, on the bus's thread, in emission order.
    void emit(const std::string& name, Payload payload);
    void emit(const std::string& name, Json payload = nullptr) {
        emit(name, makePayload(std::move(payload)));
    }

    // Delivers everything queued so far (tests and shutdown use it to settle the bus).
    void drain();

private:
    struct Queued {
        std::string name;
        Payload payload;
    };
    void removeEntry(const std::string& name, const std::shared_ptr<Subscription::Entry>& entry);

    std::shared_ptr<EventBus*> self_;
    std::mutex queueMutex_;
    std::deque<Queued> queue_;
    bool drainPosted_ = false;
    std::map<std::string, std::vector<std::shared_ptr<Subscription::Entry>>> listeners_;
};

struct EventBus::Subscription::Entry {
    Handler handler;
    bool active = true;
};

} // namespace chronar
