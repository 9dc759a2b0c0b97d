#pragma once

#include "Platform/ConsoleSecretStorage.h"
#include "Platform/InMemorySecretStorage.h"

#include <chrono>

// Generic-password items in the desktop's Secret Service (through QtKeychain), one per key under
// one service name. Every call goes to the service; nothing is cached. When the service does
// not answer, the storage switches for the rest of the run to memory only, and says so through
// isPersistent(): a session then works until the console quits, and no secret touches a file.
class KeychainConsoleSecretStorage : public ConsoleSecretStorage
{
public:
    explicit KeychainConsoleSecretStorage(
        QString service, std::chrono::milliseconds answerTimeout = std::chrono::seconds(10));

    const QString& service() const { return m_service; }

    std::optional<QString> string(const QString& key) const override;
    void setString(const std::optional<QString>& value, const QString& key) override;
    bool isPersistent() const override { return !m_serviceUnavailable; }

private:
    void switchToMemory() const;

    QString m_service;
    std::chrono::milliseconds m_answerTimeout;
    mutable bool m_serviceUnavailable = false;
    mutable InMemorySecretStorage m_memory;
};
