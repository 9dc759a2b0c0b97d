/*
 * Checks which base URLs the console's transport accepts and how its errors read, through static
 * functions and error factories, so none of these tests sends a request. The URL rows take the
 * host names from the class itself and vary one part at a time: scheme, case, port, user
 * information, fragment. The error rows build an error of each kind and compare its description,
 * its what() and its separate fields.
 */
#include "Architecture/ConsoleQuantError.h"
#include "Architecture/LiveConsoleQuantTransport.h"

#include <QtTest>

namespace {

// The rest is appended straight after the host, so it must be empty or begin with a character that
// ends the host name, such as ':' or '/'. Anything else would become part of the name and test
// another host.
QString production(const QString& rest = QString())
{
    return QStringLiteral("https://") + LiveConsoleQuantTransport::productionHost() + rest;
}

QString authentication(const QString& rest = QString())
{
    return QStringLiteral("https://") + LiveConsoleQuantTransport::authenticationHost() + rest;
}

} // namespace

class tst_LiveConsoleQuantTransport : public QObject
{
    Q_OBJECT

private slots:
    void allowedHostsAreExactlyTheFourNames();
    void allowCheck_data();
    void allowCheck();

    void errorTexts_data();
    void errorTexts();
};

void tst_LiveConsoleQuantTransport::allowedHostsAreExactlyTheFourNames()
{
    // Compared as a set: order does not matter, but an extra host fails as surely as a missing
    // one.
    const QSet<QString> expected{LiveConsoleQuantTransport::productionHost(),
                                 LiveConsoleQuantTransport::authenticationHost(),
                                 QStringLiteral("127.0.0.1"), QStringLiteral("localhost")};
    QCOMPARE(LiveConsoleQuantTransport::allowedHosts(), expected);
    // URL hosts compare without regard to case, and the usual way is to lower them first. An entry
    // holding a capital could never equal a lowered host.
    for (const QString& host : expected)
        QVERIFY2(host == host.toLower(), qPrintable(host));
    QCOMPARE(LiveConsoleQuantTransport::productionOrigin(), QUrl(production()));
}

void tst_LiveConsoleQuantTransport::allowCheck_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");

    const QString productionHost = LiveConsoleQuantTransport::productionHost();

    QTest::newRow("production over https") << production() << true;
    QTest::newRow("production with port, path and query")
        << production(QStringLiteral(":443/api/v1?x=1")) << true;
    // Plain http is accepted for the two loopback names only; the same host passes with https in
    // the row above.
    QTest::newRow("production over http") << QStringLiteral("http://") + productionHost << false;
    QTest::newRow("production host in capitals")
        << QStringLiteral("https://") + productionHost.toUpper() << true;
    // The scheme is matched letter by letter, unlike the host: capitals in the host pass, capitals
    // in the scheme do not.
    QTest::newRow("scheme in capitals") << QStringLiteral("HTTPS://") + productionHost << false;
    QTest::newRow("scheme mixed case") << QStringLiteral("Https://") + productionHost << false;
    QTest::newRow("authentication over https") << authentication(QStringLiteral("/signin")) << true;
    QTest::newRow("authentication over http")
        << QStringLiteral("http://") + LiveConsoleQuantTransport::authenticationHost() << false;
    // What stands before the '@' is not the host, so it neither helps nor hurts. The row further
    // down with the allowed name before the '@' is the mirror case: there the host is what
    // follows, and it is refused.
    QTest::newRow("user information is ignored")
        << QStringLiteral("https://someone:secret@") + productionHost << true;

    QTest::newRow("localhost http with port") << QStringLiteral("http://localhost:8000") << true;
    QTest::newRow("localhost https") << QStringLiteral("https://localhost") << true;
    QTest::newRow("localhost in capitals") << QStringLiteral("http://LOCALHOST:8000") << true;
    QTest::newRow("loopback address http") << QStringLiteral("http://127.0.0.1:8000/") << true;
    QTest::newRow("loopback address https with port and path")
        << QStringLiteral("https://127.0.0.1:8443/research/api") << true;
    QTest::newRow("loopback with http in capitals")
        << QStringLiteral("HTTP://127.0.0.1:8000") << false;
    QTest::newRow("loopback over ftp") << QStringLiteral("ftp://localhost/") << false;
    // This is a loopback address too, but the list holds names, not a notion of loopback, and
    // "::1" is not among them.
    QTest::newRow("IPv6 loopback") << QStringLiteral("http://[::1]:8000") << false;
    QTest::newRow("IPv6 loopback over https") << QStringLiteral("https://[::1]") << false;

    QTest::newRow("another host") << QStringLiteral("https://example.org") << false;
    // This row and the next one hold the check to the whole host name: a match on the beginning or
    // the end of the text would let them through.
    QTest::newRow("allowed name as a prefix of another host")
        << QStringLiteral("http://localhost.attacker.example") << false;
    QTest::newRow("allowed name as a suffix of another host")
        << QStringLiteral("https://evil") + productionHost << false;
    QTest::newRow("allowed host as user information")
        << QStringLiteral("https://") + productionHost + QStringLiteral("@attacker.example")
        << false;
    // The '#' ends the host part, so "@localhost" belongs to the fragment and the host is the name
    // before it. Splitting the text at the last '@' would give the wrong host.
    QTest::newRow("allowed host after a fragment")
        << QStringLiteral("http://attacker.example#@localhost") << false;

    QTest::newRow("bare path") << QStringLiteral("/api/auth/session") << false;
    QTest::newRow("file URL") << QStringLiteral("file:///tmp/library.json") << false;
    // Without "//" a URL has no host part: the text before the colon reads as a scheme, here
    // "localhost" and in the next row "https".
    QTest::newRow("host without scheme") << QStringLiteral("localhost:8000") << false;
    QTest::newRow("scheme without slashes") << QStringLiteral("https:localhost") << false;
    QTest::newRow("empty text") << QString() << false;
    // The text is judged as it stands; a caller that wants blanks removed must trim it before
    // asking.
    QTest::newRow("leading blank") << QStringLiteral(" https://localhost") << false;
}

void tst_LiveConsoleQuantTransport::allowCheck()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QVERIFY2(
        LiveConsoleQuantTransport::isAllowedBaseURL(url) == allowed,
        qPrintable(
            QStringLiteral("\"%1\" should be %2").arg(url, allowed ? u"allowed" : u"refused")));
}

void tst_LiveConsoleQuantTransport::errorTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    // The kinds travel as int, a type the test columns already know, and errorTexts() casts them
    // back.
    const int invalid = int(ConsoleQuantError::Kind::invalidEndpoint);
    const int http = int(ConsoleQuantError::Kind::httpError);
    const int decoding = int(ConsoleQuantError::Kind::decodingError);
    QTest::newRow("invalid endpoint is the text alone")
        << invalid << 0 << QStringLiteral("Invalid account URL.")
        << QStringLiteral("Invalid account URL.");
    QTest::newRow("no HTTP response")
        << http << 0 << QStringLiteral("No HTTP response.")
        << QStringLiteral("Server returned HTTP 0: No HTTP response.");
    QTest::newRow("HTTP 409 with the service's text")
        << http << 409 << QStringLiteral("Deletion pending")
        << QStringLiteral("Server returned HTTP 409: Deletion pending");
    // The message comes from a service and may hold "%1". It must be inserted in such a way that
    // no later arg() treats it as a placeholder, so it appears unchanged.
    QTest::newRow("message holding a placeholder")
        << http << 500 << QStringLiteral("broken %1 %2")
        << QStringLiteral("Server returned HTTP 500: broken %1 %2");
    // An empty detail still leaves the prefix with its colon and trailing blank.
    QTest::newRow("decoding with empty detail")
        << decoding << 0 << QString() << QStringLiteral("Could not decode server response: ");
    QTest::newRow("decoding with detail")
        << decoding << 0 << QStringLiteral("Missing key \"notes\".")
        << QStringLiteral("Could not decode server response: Missing key \"notes\".");
}

void tst_LiveConsoleQuantTransport::errorTexts()
{
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QString, expected);

    // Called on the spot so that the error can be const. The decoding case leaves the switch and
    // shares the final return, so each path yields an error. Only the HTTP factory takes a status,
    // which is why the other rows expect 0.
    const ConsoleQuantError error = [&] {
        switch (ConsoleQuantError::Kind(kind)) {
        case ConsoleQuantError::Kind::invalidEndpoint:
            return ConsoleQuantError::invalidEndpoint(message);
        case ConsoleQuantError::Kind::httpError:
            return ConsoleQuantError::httpError(status, message);
        case ConsoleQuantError::Kind::decodingError:
            break;
        }
        return ConsoleQuantError::decodingError(message);
    }();
    QCOMPARE(error.description(), expected);
    // what() must carry the same sentence as UTF-8, for callers that only know std::exception.
    QCOMPARE(QString::fromUtf8(error.what()), expected);
    QCOMPARE(int(error.kind()), kind);
    QCOMPARE(error.statusCode(), status);
    // message() keeps the bare text, without the prefix that description() puts before it.
    QCOMPARE(error.message(), message);
}

QTEST_GUILESS_MAIN(tst_LiveConsoleQuantTransport)
#include "tst_LiveConsoleQuantTransport.moc"
