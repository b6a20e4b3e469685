/*
 * Wraps QtKeychain's jobs in coroutines. Each operation makes a job, waits in run() for its
 * finished signal and only then looks at error(), since there is no result before that. The wait
 * needs a running event loop but doesn't block the thread, and a failure reaches the awaiting
 * caller as an exception.
 */
#include "shell/secret_store.h"

#include <QCoro/QCoroSignal>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <memory>
#include <stdexcept>

namespace chronar {

namespace {

// Deletion goes through the event loop because the coroutine may resume, and let go of the job,
// while the job is still inside its finished signal.
struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <class JobType>
std::unique_ptr<JobType, JobDeleter> makeJob(const std::string& service, const std::string& key) {
    std::unique_ptr<JobType, JobDeleter> job(new JobType(QString::fromStdString(service)));
    // By default a job deletes itself after finishing; here the unique_ptr owns it, and error()
    // and textData() are read afterwards.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(QString::fromStdString(key));
    return job;
}

// Starts the job from the event loop, after the coroutine listens for its end: a job that fails at
// once can't finish before anybody waits for it.
QCoro::Task<void> run(QKeychain::Job* job) {
    QTimer::singleShot(0, job, [job] { job->start(); });
    co_await qCoro(job, &QKeychain::Job::finished);
}

} // namespace

QCoro::Task<std::optional<std::string>> SecretStore::read(std::string key) const {
    auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        throw std::runtime_error(job->errorString().toStdString());
    }
    co_return job->textData().toStdString();
}

QCoro::Task<void> SecretStore::write(std::string key, std::string value) const {
    auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
    job->setTextData(QString::fromStdString(value));
    co_await run(job.get());
    if (job->error() != QKeychain::NoError) {
        throw std::runtime_error(job->errorString().toStdString());
    }
}

QCoro::Task<void> SecretStore::remove(std::string key) const {
    auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        throw std::runtime_error(job->errorString().toStdString());
    }
}

} // namespace chronar
