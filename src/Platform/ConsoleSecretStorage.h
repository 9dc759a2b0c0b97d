#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// Where the account identity keeps its three small secrets. The owner reads them once with
// load() and serves them from memory afterwards; every change is written through with write(),
// which never waits for the store. An empty value never comes back: a stored empty text reads
// as absent, and writing an absent or empty value only deletes.
class ConsoleSecretStorage : public QObject
{
    Q_OBJECT

public:
    enum class Availability
    {
        // Reads and writes reach the desktop's secret store.
        persistent,
        // The secret store has kept a request waiting for a while, as a locked keyring does
        // while it asks the user for its password. Its answers are applied when they come.
        waiting,
        // No secret store of the desktop answered: the values live in memory for this run only.
        memoryOnly,
        // The desktop's secret store is there but stayed locked: the user declined its password
        // prompt (or it refused the console access). The values live in memory until the user
        // tries again (tryAgain()) and unlocks it.
        declined,
    };
    using Values = QHash<QString, QString>;

    using QObject::QObject;

    // Asks once for the values of the keys; `loaded` follows when every key was answered, which
    // may be within this call or much later. Keys without a value are left out of the result.
    virtual void load(const QStringList& keys) = 0;
    // Replaces the value under the key (an absent or empty value only deletes). Writes reach the
    // store in the order they were made, after the reads of load().
    virtual void write(const QString& key, const std::optional<QString>& value) = 0;

    Availability availability() const { return m_availability; }
    // Whether the storage stopped asking the store (memoryOnly or declined).
    bool hasGivenUp() const
    {
        return m_availability == Availability::memoryOnly ||
               m_availability == Availability::declined;
    }

    // After the storage gave up: asks the store again from the next request on, as the user
    // asks when they have unlocked the keyring (or will, at its next prompt). Does nothing while
    // the store answers.
    virtual void tryAgain() {}

signals:
    void loaded(const ConsoleSecretStorage::Values& values);
    void availabilityChanged();

protected:
    void setAvailability(Availability availability)
    {
        if (m_availability == availability)
            return;
        m_availability = availability;
        emit availabilityChanged();
    }

private:
    Availability m_availability = Availability::persistent;
};
