// One running program per user and data folder: a later start hands its links to the running one
// and ends; a lock left by a killed program is taken over; other data folders don't meet.
#include "shell/deep_links.h"
#include "shell/single_instance.h"
#include "support/qt_wait.h"

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

using namespace chronar;

namespace {

// Runs the holder program as a child process and collects what it prints. A process of its own can
// own the lock, end by itself or be killed, apart from the test.
class Holder {
public:
    Holder(const QString& runtime, const QString& data, const QStringList& links = {}) {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        // start() returns before the child has done its work, so a test must wait for its output
        // or its end before relying on it.
        process_.start(INSTANCE_HOLDER, QStringList{runtime, data} + links);
    }
    // A child still running is killed here, also when a failed assertion leaves the test early, so
    // it can't hold its lock beyond the test.
    ~Holder() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    QProcess& process() { return process_; }
    // What it printed so far, read while the event loop runs.
    QString output() {
        // A read takes the bytes out of the process's buffer, so they are added to what came
        // before; otherwise a later search would miss earlier lines.
        out_ += QString::fromUtf8(process_.readAllStandardOutput());
        return out_;
    }
    // Searches everything printed so far, so text that has already arrived succeeds at once.
    bool waitFor(const QString& text, int timeoutMs = 5000) {
        return test::waitUntil([&] { return output().contains(text); }, timeoutMs);
    }
    bool ended(int timeoutMs) {
        return test::waitUntil([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
    }

private:
    QProcess process_;
    QString out_;
};

// The members are initialised in the order written, so tmp must stay first: both paths are derived
// from it. The runtime folder is created here, while data is just a path.
struct Folders {
    QTemporaryDir tmp;
    QString runtime = tmp.filePath("runtime");
    QString data = tmp.filePath("data");
    Folders() {
        QDir().mkpath(runtime);
        // The rights are set explicitly to the owner alone, whatever the process's umask would
        // have given.
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

} // namespace

TEST(SingleInstance, ALaterStartHandsItsLinksToTheRunningOneAndEnds) {
    Folders f;
    Holder owner(f.runtime, f.data);
    ASSERT_TRUE(owner.waitFor("owner\n")) << owner.output().toStdString();

    // Three arguments, two links: "--desk" is not one, while the capitals and the missing slashes
    // of the last one don't matter.
    Holder later(f.runtime, f.data, {"chronar://T1", "--desk", "CHRONAR:T2?x=1"});
    // Generous: it answers in milliseconds, but the machine may be busy.
    ASSERT_TRUE(later.ended(5000));
    EXPECT_EQ(later.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.process().exitCode(), 0);
    // Waiting for the last expected line first makes sure that the whole output is there when its
    // end is compared.
    ASSERT_TRUE(owner.waitFor("received CHRONAR:T2?x=1\n"));
    EXPECT_TRUE(owner.output().endsWith("owner\nreceived chronar://T1\nreceived CHRONAR:T2?x=1\n"))
        << "only the links, in order: " << owner.output().toStdString();

    // A later start without links ends the same way; the owner gets nothing to open.
    Holder plain(f.runtime, f.data);
    ASSERT_TRUE(plain.ended(5000));
    EXPECT_EQ(plain.process().exitCode(), 0);
    EXPECT_EQ(owner.process().state(), QProcess::Running);
}

TEST(SingleInstance, ALockLeftByAKilledProgramIsTakenOver) {
    Folders f;
    {
        Holder killed(f.runtime, f.data);
        // The kill must come after the lock is taken. SIGKILL can't be caught, so the child gets
        // no chance to remove its lock or socket.
        ASSERT_TRUE(killed.waitFor("owner\n"));
        ::kill(static_cast<pid_t>(killed.process().processId()), SIGKILL);
        ASSERT_TRUE(killed.ended(5000));
    }
    const InstancePlace place = instancePlace(f.runtime, f.data.toStdString());
    // Without this check the claim below could succeed simply because there was no lock to take
    // over.
    ASSERT_TRUE(QFile::exists(place.lockFile)) << "the killed program left its lock";

    SingleInstance instance(place);
    ASSERT_EQ(instance.claim({}, 2000), SingleInstance::Claim::Owner) << instance.problem().toStdString();
    QStringList received;
    // Connected before the later start is launched, so its link can't arrive unheard.
    QObject::connect(&instance, &SingleInstance::received,
                     [&](const QStringList& urls) { received += urls; });
    // Its socket works, although the killed program left one behind.
    Holder later(f.runtime, f.data, {"chronar://T7"});
    // The owner is this very process, so its event loop has to run while the child hands over its
    // link; a blocking wait would keep the owner from answering.
    ASSERT_TRUE(test::waitUntil([&] { return later.process().state() == QProcess::NotRunning; }, 5000));
    EXPECT_EQ(later.process().exitCode(), 0);
    EXPECT_EQ(received, QStringList{"chronar://T7"});
}

TEST(SingleInstance, ARunningProgramKeepsItsLockAndOtherDataFoldersDontMeet) {
    Folders f;
    Holder owner(f.runtime, f.data);
    ASSERT_TRUE(owner.waitFor("owner\n"));
    // Long after the start, the lock still counts: only a lock whose program is gone is stale.
    SingleInstance same(instancePlace(f.runtime, f.data.toStdString()));
    EXPECT_EQ(same.claim({"chronar://T3"}, 2000), SingleInstance::Claim::HandedOver);
    ASSERT_TRUE(owner.waitFor("received chronar://T3\n"));

    // The first owner is still running in the same runtime folder, so becoming owner here shows
    // that the data folder is part of what is claimed.
    SingleInstance other(instancePlace(f.runtime, f.tmp.filePath("other-data").toStdString()));
    EXPECT_EQ(other.claim({}, 2000), SingleInstance::Claim::Owner);
    EXPECT_NE(instancePlace(f.runtime, "/a/data").socketPath, instancePlace(f.runtime, "/b/data").socketPath);
}

TEST(SingleInstance, APeerThatSendsNonsenseIsCutOff) {
    Folders f;
    SingleInstance owner(instancePlace(f.runtime, f.data.toStdString()));
    ASSERT_EQ(owner.claim({}), SingleInstance::Claim::Owner);
    int received = 0;
    QObject::connect(&owner, &SingleInstance::received, [&](const QStringList&) { ++received; });
    QLocalSocket peer;
    peer.connectToServer(instancePlace(f.runtime, f.data.toStdString()).socketPath);
    ASSERT_TRUE(peer.waitForConnected(2000));
    // This is valid JSON on a complete line, but an object where a list is expected, so it is
    // turned away for its shape and not for its syntax.
    peer.write("{\"not\": \"a list\"}\n");
    peer.flush();
    // The peer never closes the connection itself, so reaching this state means that the owner
    // did.
    EXPECT_TRUE(test::waitUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(received, 0);
}

TEST(DeepLinks, OnlyLinksOfTheSchemeAreTakenFromTheArguments) {
    // The scheme is matched in any case and after leading spaces, and the text is passed on
    // unchanged. "chronarx:" is another scheme and "chronar" has no colon, but "chronar:" with
    // nothing after it is taken.
    const QStringList arguments = {"/usr/bin/chronar", "--desk",        " chronar://T1 ",
                                   "CHRONAR:T2",       "chronarx://T3", "https://chronar/T4",
                                   "chronar",          "chronar:"};
    EXPECT_EQ(linkArguments(arguments), (QStringList{" chronar://T1 ", "CHRONAR:T2", "chronar:"}));
    EXPECT_TRUE(linkArguments({"chronar://T1"}).isEmpty()) << "the first argument is the program";
}
