// The X11 pieces on an Xvfb of the test's own with no window manager: the stacking order (the
// question itself on plain windows, then the program's overlays brought back on top only when
// something lies above them) and the pictures the server keeps for a window.
#include "shell/platform/x11_frames.h"
#include "shell/platform/x11_stacking.h"
#include "shell/shell_window.h"
#include "shell/window_config.h"
#include "shell/window_ops.h"
#include "shell/window_set.h"
#include "support/qt_wait.h"
#include "support/virtual_display.h"

#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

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

    // The window's pixels (0xRRGGBB) in that rectangle, row by row.
    std::vector<std::uint32_t> pixels(unsigned window, QRect r) const {
        const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(connection_,
                                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, r.x(), r.y(),
                                              r.width(), r.height(), ~0u),
                                nullptr),
            &std::free);
        std::vector<std::uint32_t> out;
        if (image) {
            const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
            for (int i = 0; i < r.width() * r.height(); ++i) {
                out.push_back(data[i] & 0xffffff);
            }
        }
        return out;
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

TEST(X11Frames, ShowsTheKeptPictureAsked) {
    OtherClient x;
    const unsigned window = x.window();
    const QSize size(4, 3);
    std::vector<QImage> frames;
    for (const QColor colour : {QColor(200, 0, 0), QColor(0, 0, 255)}) {
        QImage frame(size, QImage::Format_ARGB32_Premultiplied);
        frame.fill(colour);
        frame.setPixelColor(0, 0, QColor(0, 128, 0)); // the rows must not come out shifted
        frames.push_back(frame);
    }
    auto kept = X11Frames::make(x.connection(), window, frames);
    ASSERT_TRUE(kept);
    const QRect place(QPoint(10, 5), size);
    const auto expected = [&](std::uint32_t colour) {
        std::vector<std::uint32_t> out(12, colour);
        out[0] = 0x008000;
        return out;
    };
    kept->show(1, place.topLeft());
    EXPECT_EQ(x.pixels(window, place), expected(0x0000ff));
    kept->show(0, place.topLeft());
    EXPECT_EQ(x.pixels(window, place), expected(0xc80000));
    kept->show(2, place.topLeft()); // no such picture: nothing happens
    EXPECT_EQ(x.pixels(window, place), expected(0xc80000));
    EXPECT_NE(x.pixels(window, QRect(0, 0, 1, 1)), std::vector<std::uint32_t>{0xc80000}) << "only there";

    frames[1] = QImage(QSize(5, 3), QImage::Format_ARGB32_Premultiplied);
    EXPECT_FALSE(X11Frames::make(x.connection(), window, frames)) << "pictures of different sizes";
    EXPECT_FALSE(X11Frames::make(x.connection(), window, {})) << "no pictures";
}

// Played pictures change on the screen with no further request from the program; a hold takes the
// place of what is left of a cycle.
TEST(X11Frames, PlaysACycleByItselfAndAHoldEndsIt) {
    OtherClient x;
    const unsigned window = x.window();
    std::vector<QImage> frames;
    for (const QColor colour : {QColor(200, 0, 0), QColor(0, 0, 255), QColor(0, 160, 0)}) {
        QImage frame(QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
        frame.fill(colour);
        frames.push_back(frame);
    }
    auto kept = X11Frames::make(x.connection(), window, frames);
    ASSERT_TRUE(kept);
    const QRect place(7, 9, 1, 1);
    const auto seen = [&](int ms) {
        std::set<std::uint32_t> colours;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            const auto pixel = x.pixels(window, place);
            if (!pixel.empty()) {
                colours.insert(pixel.front());
            }
            QThread::msleep(5);
        }
        return colours;
    };
    // Three steps of 100 ms at 60 refreshes a second.
    EXPECT_EQ(kept->play(place.topLeft(), 100, 60), 300);
    const auto played = seen(450);
    EXPECT_TRUE(played.count(0xc80000) && played.count(0x0000ff) && played.count(0x00a000))
        << "every picture was shown: " << played.size();

    EXPECT_EQ(kept->play(place.topLeft(), 100, 60), 300);
    QThread::msleep(120);
    EXPECT_TRUE(kept->hold(2, place.topLeft(), 100, 60));
    QThread::msleep(120);
    EXPECT_EQ(seen(400), std::set<std::uint32_t>{0x00a000}) << "only the held picture from then on";

    EXPECT_EQ(kept->play(place.topLeft(), 100, 0), 0) << "no refresh rate: no cycle";
    EXPECT_FALSE(kept->hold(3, place.topLeft(), 100, 60)) << "no such picture";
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

// A hidden window gives its pixels back without asking for a picture of an invalid size (which the
// X backing store takes as 65535 x 65535, 17 GB).
TEST(ShellWindowsX11, AHiddenWindowKeepsAOnePixelPicture) {
    ShellWindows windows(windowSet(), nullptr);
    windows.show("settings");
    ShellWindow* window = windows.window("settings");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->repaint();
    ASSERT_NE(window->backingStore(), nullptr);
    EXPECT_EQ(window->backingStore()->size(), window->size()) << "a shown window has its picture";
    windows.hide("settings");
    test::settle();
    EXPECT_EQ(window->backingStore()->size(), QSize(1, 1));
    windows.show("settings");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->repaint();
    EXPECT_EQ(window->backingStore()->size(), window->size()) << "shown again, painted in full";
    windows.hide("settings");
}

// The rectangles that take the pointer in a window, as the X server has them.
std::vector<QRect> inputShape(xcb_connection_t* connection, unsigned window) {
    const std::unique_ptr<xcb_shape_get_rectangles_reply_t, decltype(&std::free)> reply(
        xcb_shape_get_rectangles_reply(
            connection, xcb_shape_get_rectangles(connection, window, XCB_SHAPE_SK_INPUT), nullptr),
        &std::free);
    std::vector<QRect> rects;
    if (reply) {
        const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply.get());
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i) {
            rects.emplace_back(r[i].x, r[i].y, r[i].width, r[i].height);
        }
    }
    return rects;
}

// Waits until the X server has handled everything the application asked so far (another client's
// question may otherwise overtake it).
void syncApplication() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

TEST(ShellWindowsX11, AnInputRegionTakesThePointerOnlyThere) {
    ShellWindows windows(windowSet(), nullptr);
    windows.show("panel");
    ShellWindow* window = windows.window("panel");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    OtherClient other;
    const auto id = static_cast<unsigned>(window->winId());
    const QRect whole(QPoint(), window->size());
    EXPECT_EQ(inputShape(other.connection(), id), std::vector<QRect>{whole});

    windows.setInputRegion("panel", {QRect(54, 0, 200, 100)});
    syncApplication();
    EXPECT_EQ(inputShape(other.connection(), id), std::vector<QRect>{QRect(54, 0, 200, 100)});
    windows.hide("panel");
    windows.show("panel");
    test::settle();
    EXPECT_EQ(inputShape(other.connection(), id), std::vector<QRect>{QRect(54, 0, 200, 100)})
        << "kept while hidden";
    windows.setInputRegion("panel", {});
    syncApplication();
    EXPECT_EQ(inputShape(other.connection(), id), std::vector<QRect>{whole});
    windows.hide("panel");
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
