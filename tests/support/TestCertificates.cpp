/*
 * Builds the TLS server side for a chosen certificate kind from PEM files in a directory fixed at
 * compile time. The kind picks a base name, from which both certificate and key are read. Where
 * the kind calls for it, the process-wide default TLS configuration gains a CA, so a client socket
 * must be created after that call to accept the chain.
 */
#include "TestCertificates.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

namespace TestCertificates {

namespace {

QString path(const QString& name)
{
    return QStringLiteral(YARVO_TEST_TLS_DIR "/") + name;
}

QSslCertificate certificate(const QString& name)
{
    QFile file(path(name + QStringLiteral(".crt")));
    return file.open(QIODevice::ReadOnly) ? QSslCertificate(&file, QSsl::Pem) : QSslCertificate();
}

QSslKey key(const QString& name)
{
    QFile file(path(name + QStringLiteral(".key")));
    // The algorithm is fixed to elliptic curve, so a key of another type, like an unopened file,
    // comes out null.
    return file.open(QIODevice::ReadOnly) ? QSslKey(&file, QSsl::Ec, QSsl::Pem) : QSslKey();
}

void trust(const QSslCertificate& certificate)
{
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    // Repeated calls for one kind would otherwise append the same CA again.
    if (trusting.caCertificates().contains(certificate))
        return;
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
}

QString fileName(Kind kind)
{
    switch (kind) {
    case Kind::trusted:
        return QStringLiteral("loopback");
    case Kind::selfSigned:
        return QStringLiteral("untrusted");
    case Kind::otherName:
        return QStringLiteral("other-name");
    case Kind::expired:
        return QStringLiteral("expired");
    case Kind::unknownIssuer:
        return QStringLiteral("unknown-issuer");
    }
    return {};
}

} // namespace

std::optional<QSslConfiguration> serverConfiguration(Kind kind)
{
    const QSslCertificate shown = certificate(fileName(kind));
    const QSslKey privateKey = key(fileName(kind));
    // Both null checks return before trust is changed, so a failed call leaves the default
    // configuration as it was.
    if (shown.isNull() || privateKey.isNull())
        return std::nullopt;

    // The certificate itself becomes the trust anchor here; selfSigned and unknownIssuer reach
    // neither branch and add nothing.
    if (kind == Kind::trusted)
        trust(shown);
    if (kind == Kind::otherName || kind == Kind::expired) {
        const QSslCertificate authority = certificate(QStringLiteral("test-ca"));
        if (authority.isNull())
            return std::nullopt;
        trust(authority);
    }

    QSslConfiguration serving = QSslConfiguration::defaultConfiguration();
    serving.setLocalCertificate(shown);
    serving.setPrivateKey(privateKey);
    serving.setPeerVerifyMode(QSslSocket::VerifyNone);
    serving.setAllowedNextProtocols(
        {QByteArray(QSslConfiguration::ALPNProtocolHTTP2), QByteArrayLiteral("http/1.1")});
    return serving;
}

} // namespace TestCertificates
