// The program in a GNOME Wayland session, as users run it there: an X11 client of Xwayland under
// GNOME's own compositor (mutter, headless). Its idle time comes from mutter's idle monitor, never
// from Xwayland's screen-saver extension: input that only Xwayland sees (xdotool) leaves the user
// idle, the idle card of the main window comes up past the threshold, and input that reaches the
// compositor itself (mutter's remote-desktop input) ends the idle run, which is then booked.
#include "ledger/ledger_json.h"
#include "ledger/persistence.h"
#include "ledger/settings.h"
#include "shell/local_store.h"
#include "support/atspi.h"
#include "support/chronar_process.h"
#include "support/gnome_session.h"
#include "support/qt_wait.h"
#include "support/requests.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QTimer>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace chronar;

namespace {

QString qs(const char* text) {
    return QString::fromUtf8(text);
}

const QString kMainTitle = QStringLiteral("^Chronar [0-9]");
// Idle from 12 s without input (the settings take minutes).
constexpr double kThresholdMin = 0.2;
constexpr int kThresholdS = 12;

// The environment variable of this test process for as long as the object lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), before_(qgetenv(name)) {
        had_ = qEnvironmentVariableIsSet(name);
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_) {
            qputenv(name_, before_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    const char* name_;
    QByteArray before_;
    bool had_ = false;
};

// The idle time of Xwayland's screen-saver extension, which the program would read if it asked the
// X server. Not every Xwayland has the extension (Debian's 22.1 has none).
class XScreenSaverIdle {
public:
    // XAUTHORITY must name Xwayland's key when this is made.
    explicit XScreenSaverIdle(const QString& display) {
        int screen = 0;
        connection_ = xcb_connect(display.toUtf8().constData(), &screen);
        if (xcb_connection_has_error(connection_)) {
            return;
        }
        connected_ = true;
        const xcb_query_extension_reply_t* extension =
            xcb_get_extension_data(connection_, &xcb_screensaver_id);
        if (!extension || !extension->present) {
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screen && it.rem; ++i) {
            xcb_screen_next(&it);
        }
        root_ = it.data ? it.data->root : 0;
    }
    ~XScreenSaverIdle() { xcb_disconnect(connection_); }
    XScreenSaverIdle(const XScreenSaverIdle&) = delete;
    XScreenSaverIdle& operator=(const XScreenSaverIdle&) = delete;

    bool connected() const { return connected_; }
    bool present() const { return root_ != 0; }

    std::optional<std::uint32_t> idleMs() const {
        if (!present()) {
            return std::nullopt;
        }
        xcb_screensaver_query_info_reply_t* reply = xcb_screensaver_query_info_reply(
            connection_, xcb_screensaver_query_info(connection_, root_), nullptr);
        if (!reply) {
            return std::nullopt;
        }
        const std::uint32_t ms = reply->ms_since_user_input;
        std::free(reply);
        return ms;
    }

private:
    xcb_connection_t* connection_ = nullptr;
    bool connected_ = false;
    xcb_window_t root_ = 0;
};

// Where Xwayland has its pointer.
std::optional<QPoint> xPointer(const test::GnomeSession& gnome) {
    const auto out = gnome.run("xdotool", {"getmouselocation"});
    const auto match =
        QRegularExpression(R"(x:(-?\d+) y:(-?\d+))").match(QString::fromUtf8(out.value_or("")));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return QPoint(match.captured(1).toInt(), match.captured(2).toInt());
}

LedgerState savedState(const test::ChronarProcess& chronar) {
    return parseLedgerState(test::readFile(chronar.dataDir() / "state.json"));
}

double bookedIdle(const LedgerState& state) {
    double total = 0;
    for (const auto& [day, seconds] : state.idleDays) {
        total += seconds;
    }
    return total;
}

// A top-level X window of the program's by its title, as Xwayland shows it: its id and place.
struct XWindow {
    QString id;
    QRect area;
};

std::optional<XWindow> viewable(const test::GnomeSession& gnome, const QString& title) {
    const auto ids = gnome.run("xdotool", {"search", "--onlyvisible", "--name", title});
    if (!ids || ids->trimmed().isEmpty()) {
        return std::nullopt;
    }
    const QString id = QString::fromUtf8(ids->trimmed()).split('\n').first();
    const auto info = gnome.run("xwininfo", {"-id", id});
    if (!info || !info->contains("Map State: IsViewable")) {
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(*info);
    const auto number = [&](const char* field) {
        return QRegularExpression(QString(field) + R"(:\s+(-?\d+))").match(text).captured(1).toInt();
    };
    return XWindow{id, QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                             number("Width"), number("Height"))};
}

// The compositor's pointer goes to that point of the screen: into the top left corner first (it
// stops at the screen's edges), then on from there. Over an X window Xwayland's pointer follows
// it: true when it is there. (A window mapped a moment ago may get the pointer only with the next
// motion: the hand trembles a pixel and back until then.)
bool pointTo(test::GnomeSession& gnome, QPoint at) {
    if (!gnome.movePointer(-10000, -10000) || !gnome.movePointer(at.x(), at.y())) {
        return false;
    }
    return test::waitUntil(
        [&] {
            if (xPointer(gnome) == at) {
                return true;
            }
            gnome.movePointer(1, 0);
            gnome.movePointer(-1, 0);
            test::waitUntil([] { return false; }, 200);
            return false;
        },
        5000);
}

void saveShot(const test::GnomeSession& gnome, const QString& windowId, const QString& name) {
    const QByteArray dir = qgetenv("CHRONAR_SHOTS");
    if (dir.isEmpty()) {
        return;
    }
    QDir().mkpath(QString::fromUtf8(dir));
    if (const auto png = gnome.run("import", {"-window", windowId, "png:-"})) {
        QImage::fromData(*png, "PNG").save(QString::fromUtf8(dir) + "/" + name + ".png");
    }
}

} // namespace

TEST(GnomeRun, IdleComesFromMutterAndOnlyInputToTheCompositorEndsIt) {
    test::GnomeSession gnome;
    ASSERT_TRUE(gnome.ready()) << gnome.error();
    ASSERT_TRUE(gnome.startRemoteInput()) << gnome.remoteError();
    // The accessibility script talks to the session's bus, as a screen reader in it would.
    ScopedEnv sessionBus("DBUS_SESSION_BUS_ADDRESS", gnome.busAddress().toUtf8());
    ScopedEnv xauthority("XAUTHORITY", gnome.xauthority().toUtf8());
    ASSERT_TRUE(test::Atspi::wake());
    test::Atspi atspi("Chronar");
    XScreenSaverIdle xwaylandIdle(gnome.x11Display());
    ASSERT_TRUE(xwaylandIdle.connected());
    std::printf("Xwayland's screen-saver extension: %s\n", xwaylandIdle.present() ? "present" : "absent");

    // Someone at the keyboard while the program starts and the main window is opened: a Shift
    // tap on the compositor's keyboard now and then keeps the session out of idle.
    QTimer hands;
    QObject::connect(&hands, &QTimer::timeout, [&] { gnome.tapKey(42); });
    hands.start(1500);

    test::ChronarProcess chronar;
    gnome.insertInto(chronar.env());
    chronar.env().insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    fs::create_directories(chronar.dataDir());
    {
        LocalStore store(chronar.dataDir() / kLocalStoreFileName);
        LedgerState state;
        state.requests = {test::request("124721", "active", 3600).named("Intranet", "Opravy formulářů")};
        ASSERT_TRUE(store.set(kStateKey, toJsonText(state)));
        ASSERT_TRUE(store.set(kSettingsKey, Json{{"idleThresholdMin", kThresholdMin}}.dump()));
    }
    ASSERT_TRUE(chronar.start(30000)) << chronar.log();

    // The probe took mutter's idle monitor on this Wayland session, not Xwayland's extension.
    ASSERT_TRUE(
        test::waitUntil([&] { return chronar.log().find("activity probe:") != std::string::npos; }, 10000))
        << chronar.log();
    const std::string log = chronar.log();
    EXPECT_NE(log.find("activity probe: Wayland session, idle from Mutter's idle monitor"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("idle from the X11 screen-saver extension"), std::string::npos) << log;

    // The main window, opened from the panel over the strip.
    std::optional<XWindow> hotspot;
    ASSERT_TRUE(test::waitUntil([&] { return (hotspot = viewable(gnome, "^hotspot$")).has_value(); }, 15000))
        << "no hotspot on the screen";
    // Xwayland hands X clients the pointer only over their windows, where the compositor's pointer
    // is: the mouse itself goes to the hotspot.
    ASSERT_TRUE(pointTo(gnome, hotspot->area.center()))
        << "the hotspot is at " << hotspot->area.x() << "," << hotspot->area.y() << " "
        << hotspot->area.width() << "x" << hotspot->area.height() << "; Xwayland's pointer at "
        << xPointer(gnome).value_or(QPoint(-1, -1)).x() << ","
        << xPointer(gnome).value_or(QPoint(-1, -1)).y();
    ASSERT_TRUE(test::waitUntil([&] { return viewable(gnome, "^panel$").has_value(); }, 10000))
        << "the panel did not open";
    ASSERT_TRUE(atspi.eventually([&] { return atspi.press(qs("Rozbalit aplikaci")); })) << atspi.dump();
    std::optional<XWindow> main;
    ASSERT_TRUE(test::waitUntil([&] { return (main = viewable(gnome, kMainTitle)).has_value(); }, 10000))
        << "the main window did not show";
    ASSERT_FALSE(atspi.find(qs("Ponechat"))) << "an idle card while someone was typing";
    // The mouse rests on the main window: what Xwayland is given next goes to the program's window.
    const QPoint rest = main->area.center() + QPoint(0, 150);
    ASSERT_TRUE(pointTo(gnome, rest));

    // From here on only Xwayland sees input: its pointer moves every second (Xwayland's extension,
    // where there is one, counts that as activity). The compositor, and with it the program, see
    // an idle user.
    hands.stop();
    ASSERT_TRUE(gnome.tapKey(42));
    QElapsedTimer clock;
    clock.start();
    std::printf("%5s %10s %12s %11s %14s  %s\n", "t/s", "mutter/ms", "Xwayland/ms", "X pointer",
                "saved idle/s", "idle card");
    bool cardEarly = false;
    bool cardLate = false;
    for (int step = 0; clock.elapsed() < (kThresholdS + 10) * 1000; ++step) {
        const QPoint to = rest + QPoint((step % 2) * 40, 0);
        gnome.run("xdotool", {"mousemove", QString::number(to.x()), QString::number(to.y())});
        test::waitUntil([] { return false; }, 250);
        const double t = clock.elapsed() / 1000.0;
        const auto mutter = gnome.idleMs();
        const auto xwayland = xwaylandIdle.idleMs();
        const auto pointer = xPointer(gnome);
        ASSERT_TRUE(mutter.has_value());
        EXPECT_EQ(pointer, to) << "at " << t << " s: Xwayland's pointer did not move";
        EXPECT_GE(*mutter + 1500, static_cast<std::uint64_t>(t * 1000))
            << "at " << t << " s: the compositor saw input";
        if (xwaylandIdle.present()) {
            EXPECT_LT(xwayland.value_or(UINT32_MAX), 2500u) << "at " << t << " s: Xwayland saw no input";
        }
        std::string card;
        if (step % 4 == 0) {
            const bool shown = atspi.find(qs("Ponechat"));
            card = shown ? "shown" : "none";
            cardEarly = cardEarly || (shown && t < kThresholdS - 2);
            cardLate = cardLate || (shown && t > kThresholdS);
        }
        std::printf("%5.1f %10llu %12s %11s %14.0f  %s\n", t, static_cast<unsigned long long>(*mutter),
                    xwayland ? std::to_string(*xwayland).c_str() : "-",
                    pointer ? QStringLiteral("%1,%2").arg(pointer->x()).arg(pointer->y()).toUtf8().constData()
                            : "-",
                    savedState(chronar).idleLive, card.c_str());
        test::waitUntil([] { return false; }, 600);
    }
    EXPECT_FALSE(cardEarly) << "the idle card came before the threshold";
    if (!cardLate) {
        EXPECT_TRUE(atspi.eventually([&] { return atspi.find(qs("Ponechat")); }, 5000)) << atspi.dump();
    }
    saveShot(gnome, main->id, "gnome-main-window-idle-card");
    ASSERT_TRUE(test::waitUntil([&] { return savedState(chronar).idleLive >= kThresholdS; }, 12000))
        << "the saved ledger has no idle run in progress";
    const double idleBefore = savedState(chronar).idleLive;

    // Input that reaches the compositor: the pointer moves through mutter's remote-desktop input.
    ASSERT_TRUE(gnome.movePointer(10, 5)) << gnome.remoteError();
    const auto afterPointer = gnome.idleMs();
    ASSERT_TRUE(afterPointer.has_value());
    EXPECT_LT(*afterPointer, 1000u);
    std::printf("compositor pointer input: mutter idle %llu ms\n",
                static_cast<unsigned long long>(*afterPointer));
    // The idle run ends and is booked; the next save has it, and no run in progress.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const LedgerState state = savedState(chronar);
            return state.idleLive == 0 && bookedIdle(state) >= idleBefore;
        },
        15000))
        << "the idle run was not booked: idleLive " << savedState(chronar).idleLive << ", booked "
        << bookedIdle(savedState(chronar));
    std::printf("saved after the input: idle in progress %.0f s, booked %.0f s\n",
                savedState(chronar).idleLive, bookedIdle(savedState(chronar)));
    EXPECT_TRUE(atspi.find(qs("Ponechat"))) << "the card stays for the booked time";

    // A key on the compositor's keyboard counts as input too.
    test::waitUntil([] { return false; }, 2000);
    const auto beforeKey = gnome.idleMs();
    ASSERT_TRUE(gnome.tapKey(42)) << gnome.remoteError();
    const auto afterKey = gnome.idleMs();
    ASSERT_TRUE(beforeKey && afterKey);
    EXPECT_GE(*beforeKey, 1500u);
    EXPECT_LT(*afterKey, 1000u);
    std::printf("compositor key input: mutter idle %llu ms -> %llu ms\n",
                static_cast<unsigned long long>(*beforeKey), static_cast<unsigned long long>(*afterKey));

    EXPECT_TRUE(chronar.stop(SIGTERM, 5000));
    EXPECT_EQ(chronar.process().exitCode(), 0);
    EXPECT_TRUE(gnome.running()) << "mutter ended during the run:\n" << gnome.log();
}
