#include "shell/platform/x11_idle.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace chronar {

struct X11IdleReader::Impl {
    Display* display = nullptr;
    // Allocated once and filled on every query.
    XScreenSaverInfo* info = nullptr;

    ~Impl() {
        if (info) {
            XFree(info);
        }
        if (display) {
            XCloseDisplay(display);
        }
    }
};

X11IdleReader::X11IdleReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11IdleReader::~X11IdleReader() = default;

std::unique_ptr<X11IdleReader> X11IdleReader::open(const std::string& displayName) {
    if (displayName.empty()) {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->display = XOpenDisplay(displayName.c_str());
    if (!impl->display) {
        return nullptr;
    }
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(impl->display, &eventBase, &errorBase)) {
        return nullptr;
    }
    impl->info = XScreenSaverAllocInfo();
    if (!impl->info) {
        return nullptr;
    }
    return std::unique_ptr<X11IdleReader>(new X11IdleReader(std::move(impl)));
}

std::optional<std::uint64_t> X11IdleReader::idleMs() {
    if (!XScreenSaverQueryInfo(impl_->display, DefaultRootWindow(impl_->display), impl_->info)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(impl_->info->idle);
}

} // namespace chronar
