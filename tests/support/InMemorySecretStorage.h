#pragma once

#include "Platform/ConsoleSecretStorage.h"

// Secrets held in the test process. It answers a load at once, or, with `holdLoad`, only when
// the test calls answerLoad(): a keyring that waits for its password. string() shows what the
// storage holds now, as a later run of the console would read it.
class InMemorySecretStorage : public ConsoleSecretStorage
{
public:
    explicit InMemorySecretStorage(Availability availability = Availability::memoryOnly)
    {
        setAvailability(availability);
    }
    explicit InMemorySecretStorage(bool persistent)
        : InMemorySecretStorage(persistent ? Availability::persistent : Availability::memoryOnly)
    {
    }

    bool holdLoad = false;
    int loadCount = 0;
    int writeCount = 0;
    int tryAgainCount = 0;

    // The answer holds the values as they were when the load was asked for, as a keyring's
    // answer does that writes made later were queued behind.
    void load(const QStringList& keys) override
    {
        ++loadCount;
        m_answer.clear();
        for (const QString& key : keys)
            if (const auto value = string(key))
                m_answer.insert(key, *value);
        if (!holdLoad)
            answerLoad();
    }

    void answerLoad() { emit loaded(m_answer); }

    void write(const QString& key, const std::optional<QString>& value) override
    {
        ++writeCount;
        setString(value, key);
    }

    // As a keyring the user has unlocked meanwhile: it answers again.
    void tryAgain() override
    {
        ++tryAgainCount;
        setAvailability(Availability::persistent);
    }

    std::optional<QString> string(const QString& key) const
    {
        const QString value = m_values.value(key);
        if (value.isEmpty())
            return std::nullopt;
        return value;
    }

    // Changes what the storage holds without telling anybody, as another program would.
    void setString(const std::optional<QString>& value, const QString& key)
    {
        m_values.remove(key);
        if (value && !value->isEmpty())
            m_values.insert(key, *value);
    }

    using ConsoleSecretStorage::setAvailability;

private:
    Values m_values;
    Values m_answer;
};
