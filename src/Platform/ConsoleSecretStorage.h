#pragma once

#include <QString>
#include <optional>

// Where the account identity keeps its three small secrets. An empty value never comes back:
// a stored empty text reads as absent, and writing an absent or empty value only deletes.
class ConsoleSecretStorage
{
public:
    virtual ~ConsoleSecretStorage() = default;

    virtual std::optional<QString> string(const QString& key) const = 0;
    virtual void setString(const std::optional<QString>& value, const QString& key) = 0;

    // False when no secret store of the system answered and the values live in memory for
    // this run only; the account screen tells the user their session will not be kept.
    virtual bool isPersistent() const = 0;
};
