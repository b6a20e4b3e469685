#include "shell/activity_probe.h"
#include "support/fake_compositor.h"
#include "support/private_bus.h"
#include "support/qt_wait.h"
#include "support/virtual_display.h"

#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <atomic>

using namespace chronar;

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
// The interface through which python-dbusmock steers a mocked object: methods are added and
// signals sent by calling it.
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

QString sessionPath(const QString& id) {
    return QStringLiteral("/org/freedesktop/login1/session/") + id;
}

// Runs a probe with a clock the test moves, and keeps every reading it reports in order.
class ProbeHarness {
public:
    // Subscribes before the probe exists, so its first reading is recorded too. The short default
    // period lets a test wait for several passes in a fraction of a second.
    explicit ProbeHarness(ActivitySources sources,
                          std::chrono::milliseconds period = std::chrono::milliseconds(40)) {
        for (const char* name : {"idle-secs", "away-secs"}) {
            // The name is captured as a pointer, which stays valid because it points to a string
            // literal.
            subscriptions_.push_back(bus_.listen(name, [this, name](const Payload& p) {
                readings.emplace_back(name, p->json().get<std::uint64_t>());
            }));
        }
        ActivityProbe::Options options{std::move(sources), period, [this] { return now.load(); }};
        probe_ = std::make_unique<ActivityProbe>(bus_, std::move(options));
        // The guard object is the connection's context: once it is destroyed, the handler is no
        // longer called.
        QObject::connect(probe_.get(), &ActivityProbe::lockChanged, &guard_,
                         [this](bool locked) { lockChanges.push_back(locked); });
    }

    void start() { probe_->start(); }

    // Waits for `count` more readings of each kind; gives the last away reading.
    std::uint64_t nextAway(std::size_t count = 1) {
        // A pass adds two readings, so with 4 recorded, nextAway(2) waits for 8. A timeout is
        // noted as a failure, and the last reading is still returned.
        const std::size_t target = readings.size() + 2 * count;
        EXPECT_TRUE(test::waitUntil([&] { return readings.size() >= target; }));
        return lastOf("away-secs");
    }

    // The test clock stands still during the wait, so the expected value remains in place once it
    // is reached.
    bool waitForAway(std::uint64_t value) {
        return test::waitUntil([&] { return lastOf("away-secs") == value; });
    }

    // Looks at the newest change alone. With no change reported yet, waiting for false doesn't
    // succeed: a session that was never locked is not the same as one unlocked.
    bool waitForLock(bool locked) {
        return test::waitUntil([&] { return !lockChanges.empty() && lockChanges.back() == locked; });
    }

    // Searches from the newest reading back. UINT64_MAX stands for "no reading yet", which keeps
    // it apart from a real 0; a check with >= has to rule it out first.
    std::uint64_t lastOf(const std::string& name) const {
        for (auto it = readings.rbegin(); it != readings.rend(); ++it) {
            if (it->first == name) {
                return it->second;
            }
        }
        return UINT64_MAX;
    }

    // Each pass reports idle first, then away.
    bool alternates() const {
        // Even places must hold idle and odd ones away. An empty list passes, so tests gather
        // readings before they ask.
        for (std::size_t i = 0; i < readings.size(); ++i) {
            if (readings[i].first != (i % 2 == 0 ? "idle-secs" : "away-secs")) {
                return false;
            }
        }
        return true;
    }

    // Milliseconds, moved by the tests: adding 7500 lets seven and a half seconds pass at once.
    // Being atomic, it can be read from another thread while a test moves it.
    std::atomic<std::int64_t> now{1'000'000};
    std::vector<std::pair<std::string, std::uint64_t>> readings;
    std::vector<bool> lockChanges;

private:
    // Members are destroyed in reverse order: the probe goes first, while the bus it publishes on
    // still exists, and the subscriptions go before the bus. The recorded lists are declared
    // earlier still, so they outlive everything that writes to them.
    EventBus bus_;
    QObject guard_;
    std::vector<EventBus::Subscription> subscriptions_;
    std::unique_ptr<ActivityProbe> probe_;
};

// A logind stand-in on a private system bus.
class Logind {
public:
    // The mock is started only on a bus that came up, so a test checks ok() before its first call.
    Logind() {
        if (bus.ok()) {
            bus.startMock({QStringLiteral("--template"), QStringLiteral("logind")}, kLogind);
        }
    }

    bool ok() const { return bus.ok(); }
    const std::string& error() const { return bus.error(); }

    // The arguments are the session's id, seat, user id, user name and whether it is active. The
    // user id is written unsigned because Qt sends a plain int as another D-Bus type.
    void addSession(const QString& id) {
        const QDBusMessage reply =
            bus.call(kLogind, kLogindPath, kMock, QStringLiteral("AddSession"),
                     {id, QStringLiteral("seat0"), 1000u, QStringLiteral("user"), true});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // logind answers GetSessionByPID only for processes in a session; the template has no such
    // method, so a test adds it when it wants the probe to find its session that way.
    void answerSessionByPid(const QString& id) {
        // The mock takes an interface, a method name, the input and output signatures, and a line
        // of Python to run. The method accepts a process id and returns an object path, here the
        // same session whatever process is asked about.
        const QDBusMessage reply = bus.call(
            kLogind, kLogindPath, kMock, QStringLiteral("AddMethod"),
            {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"),
             QStringLiteral("u"), QStringLiteral("o"), QStringLiteral("ret = '%1'").arg(sessionPath(id))});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // The hint is set on one session's own object, so a test can lock another session and leave
    // ours as it was.
    void setLocked(const QString& id, bool locked) {
        const QDBusMessage reply =
            bus.call(kLogind, sessionPath(id), kSession, QStringLiteral("SetLockedHint"), {locked});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // logind is on the system bus; nothing else answers.
    ActivitySources sources() const { return {bus.address(), QString(), QString()}; }

private:
    test::PrivateBus bus;
};

} // namespace

TEST(AwayClock, CountsWholeSecondsFromTheLock) {
    AwayClock clock;
    EXPECT_EQ(clock.awaySeconds(5000), 0u) << "present";
    clock.setLocked(true, 10'000);
    // The lock is at 10,000: 10,999 is 999 ms later and still 0, and 70,500 is 60.5 s later and
    // gives 60. A time before the lock gives 0 instead of wrapping round to a huge unsigned
    // number.
    const std::vector<std::pair<std::int64_t, std::uint64_t>> cases = {
        {10'000, 0}, {10'999, 0}, {11'000, 1}, {70'500, 60}, {9'000, 0}};
    for (const auto& [now, secs] : cases) {
        EXPECT_EQ(clock.awaySeconds(now), secs) << now;
    }
    // Still counted from 10,000, which gives 11 at 21,000; a restarted count would give 1.
    clock.setLocked(true, 20'000);
    EXPECT_EQ(clock.awaySeconds(21'000), 11u) << "a second lock report doesn't restart the count";
    clock.setLocked(false, 30'000);
    EXPECT_EQ(clock.awaySeconds(31'000), 0u);
    // Had the first lock's moment been kept, the reading at 43,000 would be 33.
    clock.setLocked(true, 40'000);
    EXPECT_EQ(clock.awaySeconds(43'000), 3u) << "a new lock counts from its own moment";
}

TEST(LogindProbe, AwayCountsFromTheLockOfThisSession) {
    struct Case {
        const char* what;
        bool byPid;
    };
    for (const Case c :
         {Case{"session found by process id", true}, Case{"the session logind picks", false}}) {
        SCOPED_TRACE(c.what);
        Logind logind;
        ASSERT_TRUE(logind.ok()) << logind.error();
        // Without an answer to GetSessionByPID the probe has to follow the session called "auto".
        const QString ours = c.byPid ? QStringLiteral("c2") : QStringLiteral("auto");
        logind.addSession(ours);
        if (c.byPid) {
            // A second session under the fallback name, so a probe that ignored the process lookup
            // would follow the wrong lock.
            logind.addSession(QStringLiteral("auto"));
            logind.answerSessionByPid(ours);
        }

        ProbeHarness probe(logind.sources());
        probe.start();
        EXPECT_EQ(probe.nextAway(2), 0u) << "present";
        EXPECT_EQ(probe.lastOf("idle-secs"), 0u) << "no X11 and no Mutter: idle stays 0";

        if (c.byPid) {
            logind.setLocked(QStringLiteral("auto"), true);
            // Five seconds pass, so following the wrong session would show as 5. Three more passes
            // leave time for such a mistake to appear.
            probe.now += 5000;
            EXPECT_EQ(probe.nextAway(3), 0u) << "another session's lock is not ours";
            EXPECT_TRUE(probe.lockChanges.empty());
        }

        logind.setLocked(ours, true);
        // The lock's moment is taken from the test clock, so the probe must have noticed the lock
        // before the clock moves on.
        ASSERT_TRUE(probe.waitForLock(true));
        probe.now += 7500;
        EXPECT_TRUE(probe.waitForAway(7)) << probe.lastOf("away-secs");
        // 7,500 and 4,500 make 12,000 ms, hence 12. Rounding each step by itself would give 7 + 4
        // = 11.
        probe.now += 4500;
        EXPECT_TRUE(probe.waitForAway(12)) << probe.lastOf("away-secs");

        logind.setLocked(ours, false);
        ASSERT_TRUE(probe.waitForLock(false));
        EXPECT_EQ(probe.nextAway(), 0u) << "0 again once the user is back";
        EXPECT_TRUE(probe.alternates());
    }
}

TEST(LogindProbe, ASessionLockedAtStartCountsFromTheStart) {
    Logind logind;
    ASSERT_TRUE(logind.ok()) << logind.error();
    logind.addSession(QStringLiteral("auto"));
    // Locked before the probe exists, so no later change announces it: the probe has to read the
    // state itself. It can't know when the lock began, and counts from the moment it first saw it.
    logind.setLocked(QStringLiteral("auto"), true);
    ProbeHarness probe(logind.sources());
    probe.start();
    ASSERT_TRUE(probe.waitForLock(true));
    probe.now += 3000;
    EXPECT_TRUE(probe.waitForAway(3)) << probe.lastOf("away-secs");
}

// Declared ahead because the test that calls it comes first.
void checkScreenSaverAway(const QString& service, const QString& path);

TEST(ScreenSaverProbe, ActiveScreenSaverCountsAsAway) {
    // The freedesktop screen saver, and GNOME's own, which has the same signal.
    for (const QString& name : {kScreenSaver, QStringLiteral("org.gnome.ScreenSaver")}) {
        SCOPED_TRACE(name.toStdString());
        // Turns org.gnome.ScreenSaver into /org/gnome/ScreenSaver. The copy is needed because
        // replace() changes the string in place and name is const.
        const QString path = QStringLiteral("/") + QString(name).replace(QLatin1Char('.'), QLatin1Char('/'));
        checkScreenSaverAway(name, path);
    }
}

void checkScreenSaverAway(const QString& service, const QString& path) {
    test::PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << bus.error();
    // The three arguments are the bus name, the object path and the interface; the service uses
    // one name for both the first and the last.
    ASSERT_TRUE(bus.startMock({service, path, service}, service)) << bus.error();
    // An empty interface name means the mock's main one. GetActive says False throughout, so a
    // probe that asks finds the user present.
    bus.call(service, path, kMock, QStringLiteral("AddMethod"),
             {QString(), QStringLiteral("GetActive"), QString(), QStringLiteral("b"),
              QStringLiteral("ret = False")});
    // Sends the signal without changing what GetActive answers, so the switch to away can come
    // from the signal alone.
    const auto emitActive = [&](bool active) {
        const QDBusMessage reply =
            bus.call(service, path, kMock, QStringLiteral("EmitSignal"),
                     {service, QStringLiteral("ActiveChanged"), QStringLiteral("b"), QVariantList{active}});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    };

    // No logind at all on this bus: the screen saver alone tells.
    ProbeHarness probe({bus.address(), bus.address(), QString()});
    probe.start();
    EXPECT_EQ(probe.nextAway(), 0u);
    emitActive(true);
    ASSERT_TRUE(probe.waitForLock(true));
    probe.now += 4000;
    EXPECT_TRUE(probe.waitForAway(4)) << probe.lastOf("away-secs");
    emitActive(false);
    ASSERT_TRUE(probe.waitForLock(false));
    EXPECT_TRUE(probe.waitForAway(0));
}

// Mutter's idle monitor on a private session bus, answering 42.999 s.
bool startMutter(test::PrivateBus& bus) {
    const QString service = QStringLiteral("org.gnome.Mutter.IdleMonitor");
    const QString path = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
    if (!bus.startMock({service, path, service}, service)) {
        return false;
    }
    // The answer is a fixed 64-bit count of milliseconds, so it depends on neither the test clock
    // nor real input.
    const QDBusMessage added = bus.call(service, path, kMock, QStringLiteral("AddMethod"),
                                        {QString(), QStringLiteral("GetIdletime"), QString(),
                                         QStringLiteral("t"), QStringLiteral("ret = 42999")});
    return added.type() == QDBusMessage::ReplyMessage;
}

// A Wayland session whose compositor isn't there (no socket of that name).
ActivitySources waylandSession(const QString& sessionBus, const QString& x11Display) {
    // The first source, the system bus, is left empty, so no logind is offered to the probe.
    ActivitySources sources{QString(), sessionBus, x11Display};
    sources.waylandSession = true;
    sources.waylandDisplay = QStringLiteral("chronar-test-no-compositor");
    return sources;
}

TEST(IdleSourceChoice, FollowsTheSession) {
    struct Case {
        // The flags stand in the order in which chooseIdleSource's argument takes them below.
        bool wayland, x11, mutter, extIdleNotify;
        IdleSource expected;
    };
    // Outside Wayland the X11 extension wins over Mutter, and ext-idle-notify alone leads to None.
    // On Wayland Mutter comes first and ext-idle-notify second.
    const Case cases[] = {
        {false, true, false, false, IdleSource::X11ScreenSaver},
        {false, true, true, true, IdleSource::X11ScreenSaver},
        {false, false, true, false, IdleSource::MutterIdleMonitor},
        {false, false, false, true, IdleSource::None},
        {false, false, false, false, IdleSource::None},
        // Wayland: XWayland's extension is never the answer, whatever else is there.
        {true, true, false, false, IdleSource::None},
        {true, true, true, false, IdleSource::MutterIdleMonitor},
        {true, true, true, true, IdleSource::MutterIdleMonitor},
        {true, true, false, true, IdleSource::ExtIdleNotify},
        {true, false, false, true, IdleSource::ExtIdleNotify},
        {true, false, false, false, IdleSource::None},
    };
    for (const Case& c : cases) {
        const IdleSource chosen = chooseIdleSource({c.wayland, c.x11, c.mutter, c.extIdleNotify});
        EXPECT_EQ(chosen, c.expected)
            << "wayland " << c.wayland << ", x11 " << c.x11 << ", mutter " << c.mutter << ", ext-idle-notify "
            << c.extIdleNotify << ": " << idleSourceName(chosen);
    }
}

TEST(MutterProbe, IdleTimeFromMutterWithoutX11) {
    test::PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << bus.error();
    ASSERT_TRUE(startMutter(bus)) << bus.error();

    ProbeHarness probe({QString(), bus.address(), QString()});
    probe.start();
    EXPECT_TRUE(test::waitUntil([&] { return probe.lastOf("idle-secs") == 42; }))
        << "whole seconds, rounded down";
    // Mutter reports missing input and not a lock, so 42 idle seconds leave the away count at 0.
    EXPECT_EQ(probe.lastOf("away-secs"), 0u);
}

TEST(Probe, ZerosWhereNothingAnswers) {
    // The system bus has an address with no socket behind it, while the other two sources are left
    // empty.
    ProbeHarness probe({QStringLiteral("unix:path=/nonexistent/chronar-test-bus"), QString(), QString()});
    probe.start();
    probe.nextAway(3);
    // Three passes of two readings. Each one is then checked, so a wrong first value can't hide
    // behind later zeros.
    ASSERT_GE(probe.readings.size(), 6u);
    for (const auto& [name, value] : probe.readings) {
        EXPECT_EQ(value, 0u) << name;
    }
    EXPECT_TRUE(probe.alternates());
}

// The X11 screen-saver extension, on an X server of the test's own.
TEST(X11Probe, IdleGrowsUntilTheNextInput) {
    test::VirtualDisplay display({640, 480});
    ASSERT_TRUE(display.ready()) << display.error();
    // The idle time comes from the X server here, so real seconds must pass and moving the test
    // clock would not help.
    ProbeHarness probe({QString(), QString(), display.name()}, std::chrono::milliseconds(100));
    probe.start();
    EXPECT_TRUE(test::waitUntil(
        [&] { return probe.lastOf("idle-secs") != UINT64_MAX && probe.lastOf("idle-secs") >= 2; }, 15000))
        << "idle grows by about one a second without input";

    // xdotool moves the pointer on this display, which the server counts as input.
    ASSERT_TRUE(display.run(QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100")}));
    // Idle reads 0 only during the first second after the input. At 100 ms a pass, about ten
    // readings fall into that second.
    EXPECT_TRUE(test::waitUntil([&] { return probe.lastOf("idle-secs") == 0; }, 10000))
        << "input brings it back to 0: " << probe.lastOf("idle-secs");
}

// On a Wayland session the X display is XWayland's, blind to input in Wayland windows.
TEST(WaylandProbe, MutterAndNotTheX11Display) {
    test::VirtualDisplay display({640, 480});
    ASSERT_TRUE(display.ready()) << display.error();
    test::PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << bus.error();
    ASSERT_TRUE(startMutter(bus)) << bus.error();

    ProbeHarness probe(waylandSession(bus.address(), display.name()));
    probe.start();
    probe.nextAway(3);
    // Steps over the away readings, which have the odd places. The very first idle reading must be
    // 42 already, so a start on the X display's value would be noticed; i / 2 is the number of the
    // pass.
    for (std::size_t i = 0; i < probe.readings.size(); i += 2) {
        EXPECT_EQ(probe.readings[i].second, 42u) << "reading " << i / 2;
    }
}

TEST(WaylandProbe, ZerosWhenOnlyTheX11DisplayIsThere) {
    test::VirtualDisplay display({640, 480});
    ASSERT_TRUE(display.ready()) << display.error();
    const auto period = std::chrono::milliseconds(100);
    // Both probes read the same display and differ in the kind of session they are told of. The
    // X11 one is the control: it proves that there is idle time to be seen.
    ProbeHarness x11({QString(), QString(), display.name()}, period);
    ProbeHarness wayland(waylandSession(QString(), display.name()), period);
    x11.start();
    wayland.start();
    // The same display, read as an X11 session, shows the idle time the Wayland probe must not.
    ASSERT_TRUE(test::waitUntil(
        [&] { return x11.lastOf("idle-secs") != UINT64_MAX && x11.lastOf("idle-secs") >= 2; }, 15000))
        << "the X11 reading: " << x11.lastOf("idle-secs") << " (" << x11.readings.size() << " readings)";
    // One more pass after the X11 probe has reached 2, so at least one Wayland reading was taken
    // while the display had plainly been idle.
    wayland.nextAway();
    for (const auto& [name, value] : wayland.readings) {
        EXPECT_EQ(value, 0u) << name;
    }
}

TEST(IdleNotifyClock, CountsFromTheIdledEventPlusTheTimeout) {
    // The timeout is in milliseconds: the idled event comes after that much time without input, so
    // the count starts at 1 second and not at 0.
    IdleNotifyClock clock(1000);
    EXPECT_EQ(clock.idleSeconds(5000), 0u) << "no idled event yet";
    clock.idled(10'000);
    // With the event at 10,000, the reading at 69,000 is 59 s plus the 1 s timeout, 60. At 9,000,
    // before the event, the time passed counts as 0 and the timeout alone remains.
    const std::vector<std::pair<std::int64_t, std::uint64_t>> cases = {
        {10'000, 1}, {10'999, 1}, {11'000, 2}, {69'000, 60}, {9'000, 1}};
    for (const auto& [now, secs] : cases) {
        EXPECT_EQ(clock.idleSeconds(now), secs) << now;
    }
    // 11 s since the first event plus the timeout make 12; a restart at 20,000 would give 2.
    clock.idled(20'000);
    EXPECT_EQ(clock.idleSeconds(21'000), 12u) << "a repeated idled event doesn't restart the count";
    clock.resumed();
    EXPECT_EQ(clock.idleSeconds(22'000), 0u) << "input again";
    // A second resumed without an idled event between them changes nothing.
    clock.resumed();
    EXPECT_EQ(clock.idleSeconds(23'000), 0u);
    clock.idled(40'000);
    // 3.5 s plus the timeout are 4.5 s, rounded down to 4.
    EXPECT_EQ(clock.idleSeconds(43'500), 4u) << "a new idle run counts from its own event";
}

// The compositor's idle notifications on a Wayland session without Mutter, from a stand-in compositor.
TEST(WaylandProbe, IdleFromTheCompositorsNotificationsUntilItGoesAway) {
    test::FakeCompositor compositor;
    ASSERT_TRUE(compositor.ok()) << compositor.error();
    // No bus and no X display are named, so the compositor is the one idle source on offer.
    ActivitySources sources;
    sources.waylandSession = true;
    sources.waylandDisplay = compositor.socketPath();
    ProbeHarness probe(sources);
    probe.start();
    // Waits until the probe has asked for its notification; an idle event sent earlier would have
    // no one to go to.
    ASSERT_TRUE(test::waitUntil([&] { return compositor.notifications() == 1; }));
    EXPECT_EQ(compositor.lastTimeoutMs(), 1000u);
    probe.nextAway(2);
    EXPECT_EQ(probe.lastOf("idle-secs"), 0u) << "not idle before the compositor says so";

    compositor.setIdle(true);
    EXPECT_TRUE(test::waitUntil([&] { return probe.lastOf("idle-secs") == 1; }))
        << "the notification's timeout is idle time already: " << probe.lastOf("idle-secs");
    // 5,500 ms plus the 1,000 of the timeout make 6.5 s, hence 6.
    probe.now += 5500;
    EXPECT_TRUE(test::waitUntil([&] { return probe.lastOf("idle-secs") == 6; })) << probe.lastOf("idle-secs");

    compositor.setIdle(false);
    EXPECT_TRUE(test::waitUntil([&] { return probe.lastOf("idle-secs") == 0; })) << "input again";
    compositor.setIdle(true);
    // The 1 shows that the new idle run has its starting moment, so the 3,000 ms added next count
    // in full and give 4.
    ASSERT_TRUE(test::waitUntil([&] { return probe.lastOf("idle-secs") == 1; }));
    probe.now += 3000;
    EXPECT_TRUE(test::waitUntil([&] { return probe.lastOf("idle-secs") == 4; })) << probe.lastOf("idle-secs");

    // Gone while idle: back to 0 for good, not the count of a run nobody ends any more.
    compositor.stop();
    EXPECT_TRUE(test::waitUntil([&] { return probe.lastOf("idle-secs") == 0; })) << probe.lastOf("idle-secs");
    // A run still being counted would now read 14: 13 s of clock time plus the timeout. Three
    // further passes show that the count stays at 0.
    probe.now += 10'000;
    probe.nextAway(3);
    EXPECT_EQ(probe.lastOf("idle-secs"), 0u);
    EXPECT_TRUE(probe.alternates());
}
