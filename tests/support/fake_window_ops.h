// A window shell in memory: windows by label with their state, a list of displays, and a log of
// every operation in the order it was made. Labels not in `windows` don't exist.
#pragma once

#include "shell/window_ops.h"

#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// Readable geometry in test failures.
inline void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << "x" << s.height();
}
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ") " << r.width() << "x" << r.height();
}

namespace chronar {

// GoogleTest finds PrintTo by argument-dependent lookup, so this overload sits in the namespace of
// DisplayInfo, while those for the Qt types are global.
inline void PrintTo(const DisplayInfo& d, std::ostream* os) {
    *os << "\"" << d.name << "\" x" << d.scaleFactor << " (" << d.position.x() << ", " << d.position.y()
        << ") " << d.size.width() << "x" << d.size.height();
}

} // namespace chronar

namespace chronar::test {

// Operations that change a window go through record(), which looks it up, logs the call and hands
// back the state to change. Queries go through at() and leave no trace in the log. Both throw
// WindowOpFailure for an unknown label, so a test has to add its windows first.
class FakeWindowOps : public WindowOps {
public:
    struct Window {
        bool visible = false;
        bool onTop = false;
        bool ignoreCursor = false;
        bool minimized = false;
        bool focused = false;
        // Physical pixels per logical one, used by setLogicalPosition().
        double scale = 1.0;
        QPoint position;   // physical
        QSize size;        // physical
        // Kept apart from size: setting a logical size doesn't change what outerSize() and
        // innerSize() answer.
        QSize logicalSize; // the last logical size set, if any
        std::string title;
        // Set by the test; moving the window doesn't update it.
        std::optional<DisplayInfo> display;
        std::vector<QRect> mask;
        std::vector<QRect> inputRegion;
    };

    std::map<std::string, Window> windows;
    std::vector<DisplayInfo> displayList;
    std::optional<DisplayInfo> primary;
    // Makes primaryDisplay() and displays() throw; currentDisplay() still answers from the window.
    bool displaysFail = false;
    QPoint cursor;
    // "label op args", in call order.
    std::vector<std::string> calls;
    bool compositor = true;
    // What onTopInOrder answers.
    bool overlaysOnTop = false;
    // One handler per label: intercepting again replaces the earlier one.
    std::map<std::string, std::function<void()>> closeHandlers;

    // Uses find() rather than the index operator, which would create a window for a mistyped label
    // instead of failing.
    Window& at(const std::string& label) {
        auto it = windows.find(label);
        if (it == windows.end()) {
            throw WindowOpFailure("window not found: " + label);
        }
        return it->second;
    }
    // Casting constness away is harmless here because the other overload only looks up and changes
    // nothing.
    const Window& at(const std::string& label) const { return const_cast<FakeWindowOps*>(this)->at(label); }

    // The calls made on one window, without the label.
    std::vector<std::string> callsOn(const std::string& label) const {
        std::vector<std::string> out;
        for (const auto& c : calls) {
            // The space after the label keeps "main" from also matching "main2 show"; "main show"
            // comes out as "show".
            if (c.rfind(label + " ", 0) == 0) {
                out.push_back(c.substr(label.size() + 1));
            }
        }
        return out;
    }

    bool exists(const std::string& label) const override { return windows.count(label) > 0; }
    void show(const std::string& label) override { record(label, "show").visible = true; }
    void hide(const std::string& label) override { record(label, "hide").visible = false; }
    void setFocus(const std::string& label) override {
        // Focus is exclusive, so it is taken from every window before the named one gets it.
        for (auto& [name, w] : windows) {
            w.focused = false;
        }
        record(label, "focus").focused = true;
    }
    void unminimize(const std::string& label) override { record(label, "unminimize").minimized = false; }
    // Closing hides, as in the window set; an intercepted close request goes to its handler.
    void close(const std::string& label) override {
        // The request is logged even when a handler takes it over. In that case the window stays
        // visible unless the handler hides it, and an empty function counts as no handler.
        Window& w = record(label, "close");
        if (auto it = closeHandlers.find(label); it != closeHandlers.end() && it->second) {
            it->second();
            return;
        }
        w.visible = false;
    }
    void setMask(const std::string& label, const std::vector<QRect>& rects) override {
        // The log holds only the number of rectangles, for example "mask 2 rects"; the rectangles
        // themselves are in the window's mask. An empty list means no mask.
        record(label, rects.empty() ? "mask none" : "mask " + std::to_string(rects.size()) + " rects").mask =
            rects;
    }
    void setInputRegion(const std::string& label, const std::vector<QRect>& rects) override {
        // An empty list is logged as "input all", not as a region that takes no input.
        record(label, rects.empty() ? "input all" : "input " + std::to_string(rects.size()) + " rects")
            .inputRegion = rects;
    }
    bool compositing() const override { return compositor; }
    // Ignores the labels it is given and returns the flag the test has set.
    bool onTopInOrder(const std::vector<std::string>&) const override { return overlaysOnTop; }
    bool isVisible(const std::string& label) const override { return at(label).visible; }
    void setAlwaysOnTop(const std::string& label, bool on) override {
        record(label, on ? "top on" : "top off").onTop = on;
    }
    void setIgnoreCursorEvents(const std::string& label, bool ignore) override {
        record(label, ignore ? "ignore mouse" : "take mouse").ignoreCursor = ignore;
    }
    void setTitle(const std::string& label, const std::string& title) override {
        record(label, "title " + title).title = title;
    }
    double scaleFactor(const std::string& label) const override { return at(label).scale; }
    QPoint outerPosition(const std::string& label) const override { return at(label).position; }
    QSize outerSize(const std::string& label) const override { return at(label).size; }
    // The fake has no window frame, so the inner and outer sizes are the same.
    QSize innerSize(const std::string& label) const override { return at(label).size; }
    void setPhysicalSize(const std::string& label, QSize size) override {
        record(label, "size " + text(size)).size = size;
    }
    void setPhysicalPosition(const std::string& label, QPoint position) override {
        record(label, "move " + text(position)).position = position;
    }
    void setLogicalSize(const std::string& label, QSize size) override {
        record(label, "logical size " + text(size)).logicalSize = size;
    }
    void setLogicalPosition(const std::string& label, QPointF position) override {
        // The log keeps the logical numbers while the window stores physical ones, cut toward
        // zero. At scale 1.5, a move to 100.5,20 is logged as "logical move 100.5,20" and stored
        // as 150,30.
        Window& w = record(label, "logical move " + number(position.x()) + "," + number(position.y()));
        w.position =
            QPoint(static_cast<int>(position.x() * w.scale), static_cast<int>(position.y() * w.scale));
    }
    // Only logged: the position stays as it was and no event is fired.
    void startDragging(const std::string& label) override { record(label, "drag"); }
    std::optional<DisplayInfo> currentDisplay(const std::string& label) const override {
        return at(label).display;
    }
    std::optional<DisplayInfo> primaryDisplay() const override {
        if (displaysFail) {
            throw WindowOpFailure("displays can't be read");
        }
        return primary;
    }
    std::vector<DisplayInfo> displays() const override {
        if (displaysFail) {
            throw WindowOpFailure("displays can't be read");
        }
        return displayList;
    }
    QPoint cursorPosition() const override { return cursor; }
    QMetaObject::Connection onWindowEvent(const std::string& label, WindowEvent event, QObject*,
                                          std::function<void()> handler) override {
        // Called only for its exception on an unknown label; the registration itself isn't logged.
        at(label);
        windowEventHandlers[{label, event}].push_back(std::move(handler));
        // An empty connection, so disconnecting it removes nothing. The context object is ignored
        // too, so handlers must not outlive what they capture if the event can still be fired.
        return {};
    }
    // What the window system would report: a move or resize of the window.
    void fire(const std::string& label, WindowEvent event) {
        // Setters don't call this, so a test that moves a window has to fire the event itself.
        // Without handlers the index operator adds an empty list and nothing runs. A handler must
        // not register another for the same label and event, since push_back may move the list
        // being walked.
        for (const auto& handler : windowEventHandlers[{label, event}]) {
            handler();
        }
    }
    // Unlike close handlers, these add up and run in the order they were registered.
    std::map<std::pair<std::string, WindowEvent>, std::vector<std::function<void()>>> windowEventHandlers;
    void interceptCloseRequest(const std::string& label, QObject*, std::function<void()> handler) override {
        record(label, "intercept close");
        closeHandlers[label] = std::move(handler);
    }

    // Default stream formatting drops trailing zeros, so log entries read "20" rather than
    // "20.000000". It keeps six significant digits.
    static std::string number(double v) {
        std::ostringstream out;
        out << v;
        return out.str();
    }
    static std::string text(QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }
    static std::string text(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

private:
    // Returns a reference so that the caller can log and change the state in one expression.
    Window& record(const std::string& label, const std::string& what) {
        Window& w = at(label); // a missing window fails before anything is recorded
        calls.push_back(label + " " + what);
        return w;
    }
};

} // namespace chronar::test
