// The stacking order as the X server keeps it, on an Xvfb of the test's own with no window manager:
// the question itself on plain windows, then the program's overlays brought back on top only when
// something lies above them.
#include "shell/platform/x11_stacking.h"
#include "shell/window_config.h"
#include "shell/window_ops.h"
#include "shell/window_set.h"
#include "support/qt_wait.h"
#include "support/virtual_display.h"

#include <QApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace chronar;

namespace {

// A connection of the test's own, as another program on the display has.
class OtherClient {
public:
    OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~OtherClient() { xcb_disconnect(connection_); }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    xcb_connection_t* connection() const { return connection_; }
    unsigned root() const { return root_; }

    // A new window on top of its siblings; mapped unless told otherwise.
    unsigned window(unsigned parent = 0, bool mapped = true) {
        const xcb_window_t id = xcb_generate_id(connection_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, parent ? parent : root_, 0, 0, 50, 50, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        if (mapped) {
            xcb_map_window(connection_, id);
        }
        sync();
        return id;
    }

    // Everything asked so far is done by the server.
    void sync() const {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

private:
    xcb_connection_t* connection_;
    unsigned root_ = 0;
};

} // namespace

TEST(X11Stacking, TellsWhetherWindowsLieOnTopInOrder) {
    OtherClient x;
    const unsigned a = x.window();
    const unsigned b = x.window();
    const unsigned c = x.window();
    const unsigned inside = x.window(a);
    const unsigned unmapped = x.window(0, false);

    struct Case {
        const char* what;
        std::vector<unsigned> ours;
        std::vector<unsigned> passable;
        bool onTop;
    };
    const Case cases[] = {
        {"the top two in order", {b, c}, {unmapped}, true},
        {"an unknown window above", {b, c}, {}, false},
        {"the wrong order", {c, b}, {unmapped}, false},
        {"another window between", {a, c}, {unmapped}, false},
        {"a passable window between", {a, c}, {unmapped, b}, true},
        {"nothing to ask about", {}, {unmapped}, true},
        {"not a child of the root", {inside}, {unmapped, b, c}, false},
        {"a window that is gone", {12345}, {unmapped}, false},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(x11StackedOnTop(x.connection(), x.root(), k.ours, k.passable), k.onTop) << k.what;
    }
    EXPECT_FALSE(x11StackedOnTop(x.connection(), 0, {c}, {unmapped})) << "no root";
}

TEST(X11Stacking, OverlaysAreRaisedOnlyWhenSomethingLiesAbove) {
    ShellWindows windows(windowSet(), nullptr);
    windows.show("strip");
    windows.show("alert");
    test::settle();
    const std::vector<std::string>& overlays = overlayLabels();
    EXPECT_TRUE(windows.onTopInOrder(overlays));
    EXPECT_FALSE(windows.onTopInOrder({"alert", "strip"})) << "the last one shown lies on top";

    // The program's own hidden windows don't count, whatever their place.
    QWidget hidden;
    hidden.winId();
    EXPECT_TRUE(windows.onTopInOrder(overlays));

    OtherClient other;
    other.window();
    EXPECT_FALSE(windows.onTopInOrder(overlays));
    reassertTopmost(windows);
    EXPECT_TRUE(windows.onTopInOrder(overlays));

    // A window of the program's own that shows above them is raised past too.
    windows.show("settings");
    test::settle();
    EXPECT_FALSE(windows.onTopInOrder(overlays));
    reassertTopmost(windows);
    EXPECT_TRUE(windows.onTopInOrder(overlays));
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    test::VirtualDisplay display({640, 480});
    if (!display.ready()) {
        std::fprintf(stderr, "%s\n", display.error().c_str());
        return 1;
    }
    qputenv("DISPLAY", display.name().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DBUS_SESSION_BUS_ADDRESS", test::kNoSessionBus);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
