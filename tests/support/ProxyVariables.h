#pragma once

#include "Platform/HttpProxySettings.h"

#include <QHash>
#include <QString>

// Proxy settings read from the given variables alone, never from the environment running the
// tests.
inline HttpProxySettings proxyVariables(const QHash<QString, QString>& variables)
{
    return HttpProxySettings::fromEnvironment([variables](const QString& name) {
        return variables.contains(name) ? std::optional<QString>(variables.value(name))
                                        : std::nullopt;
    });
}
