#include "Platform/KeychainConsoleSecretStorage.h"

#include <QEventLoop>
#include <QStringDecoder>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

enum class JobOutcome
{
    Succeeded,
    NotFound,
    ServiceUnavailable
};

// QtKeychain jobs are asynchronous; the identity store's reads are synchronous. A local event
// loop waits for the one job, bounded so that a Secret Service that never answers cannot hang
// the console. A job still running at the bound must not be destroyed: the backend keeps a
// pointer to it and reports to it when the late answer comes. It is handed over to delete
// itself then, and `job` is left empty.
template <typename JobType>
JobOutcome runJob(std::unique_ptr<JobType>& job, std::chrono::milliseconds timeout)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        job.release()->setAutoDelete(true);
        return JobOutcome::ServiceUnavailable;
    }
    switch (job->error()) {
    case QKeychain::NoError:
        return JobOutcome::Succeeded;
    case QKeychain::EntryNotFound:
        return JobOutcome::NotFound;
    default:
        return JobOutcome::ServiceUnavailable;
    }
}

template <typename JobType>
std::unique_ptr<JobType> makeJob(const QString& service, const QString& key)
{
    auto job = std::make_unique<JobType>(service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false); // never a plain file
    job->setKey(key);
    return job;
}

} // namespace

KeychainConsoleSecretStorage::KeychainConsoleSecretStorage(QString service,
                                                           std::chrono::milliseconds answerTimeout)
    : m_service(std::move(service)), m_answerTimeout(answerTimeout)
{
}

void KeychainConsoleSecretStorage::switchToMemory() const
{
    m_serviceUnavailable = true;
}

std::optional<QString> KeychainConsoleSecretStorage::string(const QString& key) const
{
    if (m_serviceUnavailable)
        return m_memory.string(key);
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    switch (runJob(job, m_answerTimeout)) {
    case JobOutcome::Succeeded: {
        const QByteArray data = job->binaryData();
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(data);
        if (utf8.hasError() || text.isEmpty())
            return std::nullopt;
        return text;
    }
    case JobOutcome::NotFound:
        return std::nullopt;
    case JobOutcome::ServiceUnavailable:
        switchToMemory();
        return m_memory.string(key);
    }
    return std::nullopt;
}

void KeychainConsoleSecretStorage::setString(const std::optional<QString>& value,
                                             const QString& key)
{
    if (m_serviceUnavailable) {
        m_memory.setString(value, key);
        return;
    }
    // Delete, then add: a value never survives a failed write.
    auto deletion = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    if (runJob(deletion, m_answerTimeout) == JobOutcome::ServiceUnavailable) {
        switchToMemory();
        m_memory.setString(value, key);
        return;
    }
    if (!value || value->isEmpty())
        return;
    auto write = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    // Text data: the item holds the value's UTF-8 bytes as they are. (Binary data would be
    // stored base64-encoded; reading still understands items written that way.)
    write->setTextData(*value);
    if (runJob(write, m_answerTimeout) == JobOutcome::ServiceUnavailable) {
        switchToMemory();
        m_memory.setString(value, key);
    }
}
