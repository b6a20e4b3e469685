// SIGTERM and SIGINT end the program like "quit_app": the event loop ends with exit code 0 and the
// pages get to save on the way out. The signal handler only writes a byte into a pipe; the event
// loop reads it and quits.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace chronar {

class SignalQuit : public QObject {
    Q_OBJECT
public:
    // Needs the application object. One instance at a time; the previous handlers come back when it
    // is destroyed.
    explicit SignalQuit(QObject* parent = nullptr);
    ~SignalQuit() override;

private:
    void onSignal();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace chronar
