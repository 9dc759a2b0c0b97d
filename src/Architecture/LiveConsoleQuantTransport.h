#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

// Which research-service endpoints the console may reach. Only the production host, the
// authentication host and the two loopback names are allowed; plain HTTP only on loopback.
// Which base URL each client starts from is ServiceEndpoints' table.
namespace LiveConsoleQuantTransport {

const QSet<QString>& allowedHosts();
// A URL given as text: QUrl lower-cases the scheme, and "HTTPS://" must be refused, so the
// allow-check reads the scheme from the text as written.
bool isAllowedBaseURL(const QString& urlText);

QString productionHost();
QString authenticationHost();
QUrl productionOrigin();

} // namespace LiveConsoleQuantTransport
