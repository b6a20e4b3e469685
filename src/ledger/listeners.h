// A list of listeners that views subscribe to; a subscription ends when its handle is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace chronar {

// Calls a changing set of callbacks in the order they were added. The list owns the callbacks,
// while a handle holds only a token whose deleter erases the entry, so copies of a handle share
// one subscription and the last to go ends it.
class ScopedSubscription {
public:
    ScopedSubscription() = default;
    explicit ScopedSubscription(std::shared_ptr<void> token) : token_(std::move(token)) {}
    void reset() { token_.reset(); }
    explicit operator bool() const { return static_cast<bool>(token_); }

private:
    std::shared_ptr<void> token_;
};

template <class... Args> class Listeners {
public:
    using Listener = std::function<void(const Args&...)>;

    Listeners() : alive_(std::make_shared<Listeners*>(this)) {}
    Listeners(const Listeners&) = delete;
    Listeners& operator=(const Listeners&) = delete;

    [[nodiscard]] ScopedSubscription add(Listener listener) {
        const auto id = next_++;
        items_[id] = std::move(listener);
        std::weak_ptr<Listeners*> weak = alive_;
        // The pointer is null on purpose: a shared_ptr built with a deleter runs it even then.
        return ScopedSubscription(std::shared_ptr<void>(nullptr, [weak, id](void*) {
            // Fails once the list is gone, so a handle may outlive it.
            if (auto self = weak.lock()) {
                (*self)->items_.erase(id);
            }
        }));
    }

    // Tells every listener; one may subscribe or unsubscribe others while being told.
    void notify(const Args&... args) {
        // With ids 1, 2 and 3, if 1 drops 2 and adds 4, this round still calls 3, skips 2 and
        // leaves 4 for the next.
        std::vector<std::uint64_t> ids;
        ids.reserve(items_.size());
        for (const auto& item : items_) {
            ids.push_back(item.first);
        }
        for (auto id : ids) {
            if (auto it = items_.find(id); it != items_.end()) {
                // The copy keeps the callable alive if it ends its own subscription while running.
                auto listener = it->second;
                listener(args...);
            }
        }
    }

private:
    std::map<std::uint64_t, Listener> items_;
    std::uint64_t next_ = 1;
    std::shared_ptr<Listeners*> alive_;
};

} // namespace chronar
