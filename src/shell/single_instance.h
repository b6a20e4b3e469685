// One running program per user and data folder. The first start takes a lock file in the runtime
// folder and listens on a local socket beside it; a later start finds the lock taken, hands its
// arguments (links) to the running program over the socket and ends. A lock left by a program that
// was killed is taken over.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace chronar {

// Where the lock and the socket of the program for one data folder are: both in the runtime folder,
// named by a digest of the data folder's path, so that runs on other data folders don't meet.
struct InstancePlace {
    QString lockFile;
    QString socketPath;
};
InstancePlace instancePlace(const QString& runtimeDir, const std::filesystem::path& dataDir);

// The per-user runtime folder ($XDG_RUNTIME_DIR on Linux); none when it can't be had.
std::optional<QString> runtimeDirectory();

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Owner,       // this process runs the program; later starts hand over to it
        HandedOver,  // another process runs it and took the links
        NoAnswer,    // another process holds the lock but didn't take the links in time
        Unavailable, // no lock could be had (the folder can't be written): runs alone
    };

    explicit SingleInstance(InstancePlace place, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens; or, when another program holds the lock, hands `urls` to it and
    // waits up to `answerTimeoutMs` for its answer. Needs the application object.
    Claim claim(const QStringList& urls, int answerTimeoutMs = 5000);
    // What went wrong, for the log (NoAnswer, Unavailable).
    const QString& problem() const { return problem_; }

    // The most a hand-over may carry; a peer that sends more is cut off.
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;

Q_SIGNALS:
    // A later start handed these over.
    void received(const QStringList& urls);

private:
    void accept();
    void read(QLocalSocket* socket);
    bool handOver(const QStringList& urls, int timeoutMs);

    InstancePlace place_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
    QString problem_;
};

} // namespace chronar
