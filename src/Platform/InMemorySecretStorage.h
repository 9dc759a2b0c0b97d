#pragma once

#include "Platform/ConsoleSecretStorage.h"

#include <QHash>

// Secrets held in this process only: the storage of tests, and the stand-in for the system's
// secret store when none answers (never a file).
class InMemorySecretStorage : public ConsoleSecretStorage
{
public:
    explicit InMemorySecretStorage(bool reportsPersistent = false)
        : m_reportsPersistent(reportsPersistent)
    {
    }

    std::optional<QString> string(const QString& key) const override;
    void setString(const std::optional<QString>& value, const QString& key) override;
    bool isPersistent() const override { return m_reportsPersistent; }

private:
    QHash<QString, QString> m_values;
    bool m_reportsPersistent;
};
