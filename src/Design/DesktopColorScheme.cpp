#include "Design/DesktopColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const auto portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const auto portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const auto settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const auto appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const auto colorSchemeKey = QStringLiteral("color-scheme");

// A portal that has to be started first may take a moment; past this the console keeps the
// palette it has, and a later change of the setting still reaches it.
constexpr int readTimeoutMilliseconds = 3000;

} // namespace

DesktopColorScheme::DesktopColorScheme(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus)
{
    if (!m_bus.isConnected()) {
        m_settled = true;
        return;
    }
    // Matched by the portal's object and interface from whichever connection sends it, so a
    // portal started or restarted later is followed too.
    m_bus.connect(QString(), portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(onSettingChanged(QDBusMessage)));
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(read, readTimeoutMilliseconds), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &DesktopColorScheme::onReadFinished);
}

std::optional<ConsoleAppearance> DesktopColorScheme::preferenceOf(const QVariant& value)
{
    QVariant inner = value;
    for (int depth = 0; depth < 4 && inner.canConvert<QDBusVariant>(); ++depth)
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    if (inner.typeId() != QMetaType::UInt && inner.typeId() != QMetaType::Int)
        return std::nullopt;
    switch (inner.toUInt()) {
    case 1:
        return ConsoleAppearance::dark;
    case 2:
        return ConsoleAppearance::light;
    default:
        return std::nullopt;
    }
}

void DesktopColorScheme::onReadFinished(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    // A desktop without the portal, or without the setting, states no preference.
    if (!reply.isError())
        take(preferenceOf(QVariant::fromValue(reply.value())));
    settle();
}

void DesktopColorScheme::onSettingChanged(const QDBusMessage& change)
{
    // (namespace, key, value)
    const QList<QVariant> arguments = change.arguments();
    if (arguments.size() == 3 && arguments.at(0).toString() == appearanceGroup &&
        arguments.at(1).toString() == colorSchemeKey)
        take(preferenceOf(arguments.at(2)));
}

void DesktopColorScheme::take(std::optional<ConsoleAppearance> preference)
{
    if (preference == m_preference)
        return;
    m_preference = preference;
    emit preferenceChanged();
}

void DesktopColorScheme::settle()
{
    if (m_settled)
        return;
    m_settled = true;
    emit settled();
}
