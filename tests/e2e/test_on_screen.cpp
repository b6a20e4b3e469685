#include "ledger/ledger_json.h"
#include "ledger/persistence.h"
#include "shell/local_store.h"
#include "support/chronar_process.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

using namespace chronar;

namespace {

constexpr const char* kDisplay = ":93";

// A virtual X server of the test's own, on a fixed display number.
class VirtualDisplay {
public:
    VirtualDisplay() {
        xvfb_.start("Xvfb", {kDisplay, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
        xvfb_.waitForStarted(5000);
        ready_ = test::waitUntil([] { return run("xdpyinfo", {}).has_value(); }, 10000);
    }
    ~VirtualDisplay() {
        xvfb_.terminate();
        xvfb_.waitForFinished(5000);
    }
    bool ready() const { return ready_; }

    static std::optional<QByteArray> run(const QString& program, const QStringList& args) {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", kDisplay);
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(10000) || p.exitCode() != 0) {
            return std::nullopt;
        }
        return p.readAllStandardOutput();
    }

    static QImage screenshot() {
        auto png = run("import", {"-window", "root", "png:-"});
        return png ? QImage::fromData(*png, "PNG") : QImage();
    }

    // The geometry of the top-level window with that title, from the window tree.
    static std::optional<QRect> windowGeometry(const QString& title) {
        auto tree = run("xwininfo", {"-root", "-tree"});
        if (!tree) {
            return std::nullopt;
        }
        const QRegularExpression line("\"" + QRegularExpression::escape(title) +
                                      R"re(": \("chronar"[^)]*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))re");
        auto match = line.match(QString::fromUtf8(*tree));
        if (!match.hasMatch()) {
            return std::nullopt;
        }
        return QRect(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                     match.captured(2).toInt());
    }

private:
    QProcess xvfb_;
    bool ready_ = false;
};

bool reddish(QRgb pixel) { return qRed(pixel) > 150 && qGreen(pixel) < 120 && qBlue(pixel) < 120; }

void seed(const test::ChronarProcess& chronar, const LedgerState& state) {
    std::filesystem::create_directories(chronar.dataDir());
    LocalStore store(chronar.dataDir() / kLocalStoreFileName);
    ASSERT_TRUE(store.set(kStateKey, toJsonText(state)));
}

} // namespace

// Under a real X server: with nothing active the strip sits centred at the top edge and the red
// frame surrounds the display; with an active request the frame stays away.
TEST(OnScreen, StripAtTheTopAndTheFrameWhileNothingIsCollected) {
    VirtualDisplay display;
    ASSERT_TRUE(display.ready()) << "Xvfb did not come up";

    QRect emptyStrip;
    {
        test::ChronarProcess chronar;
        chronar.env().remove("QT_QPA_PLATFORM");
        chronar.env().insert("DISPLAY", kDisplay);
        ASSERT_TRUE(chronar.start()) << chronar.log();
        QThread::msleep(1500); // the frame shows 350 ms after the warning turns on
        const QImage shot = VirtualDisplay::screenshot();
        const auto strip = VirtualDisplay::windowGeometry("Chronar");
        ASSERT_TRUE(chronar.stop());
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(strip.has_value());
        emptyStrip = *strip;
        EXPECT_EQ(strip->y(), 0);
        EXPECT_NEAR(strip->x(), (1920 - strip->width()) / 2.0, 1.0) << "centred";
        EXPECT_TRUE(reddish(shot.pixel(3, 540))) << "frame on the left edge";
        EXPECT_TRUE(reddish(shot.pixel(1916, 300))) << "frame on the right edge";
        EXPECT_TRUE(reddish(shot.pixel(960, 1076))) << "frame on the bottom edge";
    }
    {
        test::ChronarProcess chronar;
        chronar.env().remove("QT_QPA_PLATFORM");
        chronar.env().insert("DISPLAY", kDisplay);
        LedgerState state;
        Request r;
        r.id = "a";
        r.tno = "T124720";
        r.project = "Intranet";
        r.desc = "Opravy formulářů";
        r.status = "active";
        r.held = 3725;
        r.days = {{"2026-12-15", 1}};
        state.requests = {r};
        seed(chronar, state);
        ASSERT_TRUE(chronar.start()) << chronar.log();
        QThread::msleep(1500);
        const QImage shot = VirtualDisplay::screenshot();
        const auto strip = VirtualDisplay::windowGeometry("Chronar");
        ASSERT_TRUE(chronar.stop());
        ASSERT_TRUE(strip.has_value());
        EXPECT_EQ(strip->y(), 0);
        EXPECT_NEAR(strip->x(), (1920 - strip->width()) / 2.0, 1.0);
        EXPECT_NE(strip->width(), emptyStrip.width()) << "the strip follows its content";
        EXPECT_FALSE(reddish(shot.pixel(3, 540))) << "no frame while time is collected";
        // The strip's time group is drawn in the accent colour (yellow): some pixel near its left end.
        bool accent = false;
        for (int x = strip->x(); x < strip->x() + 80 && !accent; ++x) {
            for (int y = 0; y < strip->height() && !accent; ++y) {
                const QRgb p = shot.pixel(x, y);
                accent = qRed(p) > 180 && qGreen(p) > 150 && qBlue(p) < 120;
            }
        }
        EXPECT_TRUE(accent) << "the ticking total in the accent colour";
    }
}
