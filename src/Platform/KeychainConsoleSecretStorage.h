#pragma once

#include "Platform/ConsoleSecretStorage.h"

#include <QQueue>
#include <QTimer>
#include <chrono>

namespace QKeychain {
class Job;
}

// Generic-password items in the desktop's Secret Service (through QtKeychain), one per key under
// one service name. Requests run one after another in the order they were made and are never
// waited for: a keyring that asks the user for its password keeps the console running, and
// reports `waiting` once a request took longer than `patience`. When the Secret Service fails a
// request the storage stops asking and says why: `declined` when the keyring is there but did
// not open (the user dismissed its password prompt: QtKeychain's AccessDenied or
// AccessDeniedByUser, or another failure while a Secret Service is on the session bus, as a
// declined prompt to create the first keyring is), `memoryOnly` where no Secret Service is there.
// tryAgain() asks again; no secret ever touches a file.
class KeychainConsoleSecretStorage : public ConsoleSecretStorage
{
    Q_OBJECT

public:
    explicit KeychainConsoleSecretStorage(
        QString service, std::chrono::milliseconds patience = std::chrono::milliseconds(700),
        QObject* parent = nullptr);
    ~KeychainConsoleSecretStorage() override;

    const QString& service() const { return m_service; }

    void load(const QStringList& keys) override;
    void write(const QString& key, const std::optional<QString>& value) override;
    void tryAgain() override;

private:
    struct Request
    {
        enum class Kind
        {
            read,
            remove,
            store
        };
        Kind kind;
        QString key;
        QString value;
        // The last read of a load: `loaded` is announced after it.
        bool endsLoad = false;
    };

    void enqueue(Request request);
    void startNext();
    void finished(QKeychain::Job* job, const Request& request);
    void giveUp(Availability reason);
    void askWhetherTheServiceIsThere();

    QString m_service;
    QQueue<Request> m_queue;
    bool m_running = false;
    bool m_loadPending = false;
    Values m_loadedValues;
    QTimer m_patience;
};
