/*
 * Holds secrets in a hash where an empty value counts as none: setting one removes the key, and
 * reading one gives nothing.
 */
#include "Platform/InMemorySecretStorage.h"

std::optional<QString> InMemorySecretStorage::string(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || it->isEmpty())
        return std::nullopt;
    return *it;
}

void InMemorySecretStorage::setString(const std::optional<QString>& value, const QString& key)
{
    m_values.remove(key);
    if (value && !value->isEmpty())
        m_values.insert(key, *value);
}
