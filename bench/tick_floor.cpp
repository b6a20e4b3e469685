// The floor for the CPU script: a bare Qt program with one small always-on-top window that
// repaints a short clock text once a second, and nothing else. What this costs on a machine is
// the least any ticking Qt strip can cost there.
#include <QApplication>
#include <QPainter>
#include <QTime>
#include <QTimer>
#include <QWidget>

namespace {

class Clock final : public QWidget {
public:
    Clock() {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
        // The CPU script finds it by this name to time its start-up.
        setWindowTitle(QStringLiteral("floor"));
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(360, 17);
        timer_.setTimerType(Qt::VeryCoarseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { update(QRect(0, 0, 60, height())); });
        timer_.start(1000);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(16, 18, 22));
        p.setPen(Qt::yellow);
        p.drawText(QPointF(12, 13), QTime::currentTime().toString(QStringLiteral("H:mm:ss")));
    }

private:
    QTimer timer_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Clock clock;
    clock.show();
    return app.exec();
}
