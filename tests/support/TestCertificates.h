#pragma once

#include <QSslConfiguration>
#include <optional>

// The certificates the build makes for the loopback servers of the tests (tests/CMakeLists.txt),
// and the server side of TLS with each. Trust works as on a machine that installed a certificate:
// a server started with a trusted certificate adds it (or the authority that issued it) to this
// process's trusted certificates from then on.
namespace TestCertificates {

enum class Kind
{
    // For 127.0.0.1 and localhost, trusted.
    trusted,
    // For the same names, self-signed and never trusted.
    selfSigned,
    // From a trusted authority, for a name that is not the server's.
    otherName,
    // From a trusted authority, for the server's names, expired.
    expired,
    // For the server's names, from an authority no one trusts.
    unknownIssuer,
};

// The configuration of a server that shows the certificate: it offers HTTP/2 before HTTP/1.1,
// as production servers do, and asks no certificate of its clients. Absent when the build's
// files are missing.
std::optional<QSslConfiguration> serverConfiguration(Kind kind);

} // namespace TestCertificates
