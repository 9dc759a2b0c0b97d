#pragma once

#include "Design/ConsoleAppearance.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusMessage;
class QDBusPendingCallWatcher;

// The light or dark preference the desktop publishes through the settings portal of
// freedesktop.org ("org.freedesktop.appearance", "color-scheme": 1 dark, 2 light, 0 none), which
// GNOME and KDE set from their appearance settings. Qt 6.4 reads no such setting, so a dark
// desktop otherwise gives the console the light palette. The setting is asked for once without
// waiting, and followed while the desktop changes it.
class DesktopColorScheme : public QObject
{
    Q_OBJECT

public:
    explicit DesktopColorScheme(const QDBusConnection& bus, QObject* parent = nullptr);

    // The desktop's preference; none when it states none, has no portal or has not answered.
    std::optional<ConsoleAppearance> preference() const { return m_preference; }

    // True once the first question was answered, refused or timed out.
    bool isSettled() const { return m_settled; }

    // Reads the portal's "color-scheme" value: 1 dark, 2 light, anything else none. The portal
    // wraps the value in one or more variants.
    static std::optional<ConsoleAppearance> preferenceOf(const QVariant& value);

signals:
    void preferenceChanged();
    void settled();

private slots:
    void onSettingChanged(const QDBusMessage& change);

private:
    void onReadFinished(QDBusPendingCallWatcher* call);
    void take(std::optional<ConsoleAppearance> preference);
    void settle();

    QDBusConnection m_bus;
    std::optional<ConsoleAppearance> m_preference;
    bool m_settled = false;
};
