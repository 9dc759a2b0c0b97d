/*
 * Checks which base URL each laboratory's endpoint rule yields for a given URL and three
 * environment variables. A data row holds a destination, these inputs and the expected URL; the
 * test writes the variables, looks up the registered rule and resolves it. The environment belongs
 * to the whole process, so init saves and clears the variables before each row and cleanup
 * restores them. A second test reads the raw variable text behind the position laboratory's rule.
 */
#include "Architecture/LiveConsoleQuantTransport.h"
#include "Architecture/ServiceEndpoints.h"
#include "ConsoleLaboratories.h"

#include <QSet>
#include <QtTest>

// The enum is a column type of the data table, and QTest handles column values through their meta
// type.
Q_DECLARE_METATYPE(ConsoleDestination)

namespace {

const char* const consoleVariable = "YARVO_CONSOLE_API_BASE_URL";
const char* const forecastVariable = "YARVO_API_BASE_URL";
const char* const attributionVariable = "YARVO_ATTRIBUTION_API_BASE_URL";
// The index ties each name to its slot in m_saved, so both arrays must keep the same length.
const std::array<const char*, 3> variables{consoleVariable, forecastVariable, attributionVariable};

using Text = std::optional<QString>;

QString production()
{
    return LiveConsoleQuantTransport::productionOrigin().toString();
}

// The rule a client of `destination` follows, as its laboratory registered it; the account's is
// the console's own.
ServiceEndpointRule ruleOf(ConsoleDestination destination)
{
    // A destination that no laboratory registered, not just the account, ends at the account rule.
    for (const LaboratoryRegistration& registration : ConsoleLaboratories::registrations())
        if (registration.destination() == destination)
            return registration.endpointRule;
    return ServiceEndpoints::accountRule;
}

void setVariable(const char* name, const Text& value)
{
    // An absent value unsets the variable, while a present but empty one sets it to empty text.
    // The rules treat these two differently, so they must not be merged.
    if (value)
        qputenv(name, value->toUtf8());
    else
        qunsetenv(name);
}

} // namespace

// The base URL every client of the research service starts from, laboratory by laboratory, by
// the rule each laboratory registered: one table of the rules in which they differ, with rows for
// every registered laboratory.
class tst_ServiceEndpoints : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void baseURL_data();
    void baseURL();
    void positionShowsTheVariableAsFound();

private:
    // An empty optional records that the variable was unset before the test, so cleanup unsets it
    // again instead of leaving it empty.
    std::array<Text, 3> m_saved;
};

void tst_ServiceEndpoints::init()
{
    // QTest calls this before every data row, so neither the developer's own environment nor an
    // earlier row can influence the result.
    for (size_t i = 0; i < variables.size(); ++i) {
        m_saved[i] = qEnvironmentVariableIsSet(variables[i])
                         ? Text(qEnvironmentVariable(variables[i]))
                         : std::nullopt;
        qunsetenv(variables[i]);
    }
}

void tst_ServiceEndpoints::cleanup()
{
    // Runs after a failed row too, so its variables do not leak into the next one.
    for (size_t i = 0; i < variables.size(); ++i)
        setVariable(variables[i], m_saved[i]);
}

void tst_ServiceEndpoints::baseURL_data()
{
    // The rows stream their values in exactly this order. The four middle columns share one type,
    // so swapping two of them in a row compiles and runs but tests something else.
    QTest::addColumn<ConsoleDestination>("destination");
    QTest::addColumn<Text>("given");
    QTest::addColumn<Text>("console");     // YARVO_CONSOLE_API_BASE_URL
    QTest::addColumn<Text>("forecast");    // YARVO_API_BASE_URL
    QTest::addColumn<Text>("attribution"); // YARVO_ATTRIBUTION_API_BASE_URL
    QTest::addColumn<QString>("expected");

    const Text none;
    const QString local = QStringLiteral("http://127.0.0.1:8000");
    const QString other = QStringLiteral("http://localhost:9000");
    const QString foreign = QStringLiteral("https://example.org");
    // Two leading blanks and a trailing newline around the local address: a rule that trims yields
    // the local address, one that does not yields production.
    const Text padded = QStringLiteral("  ") + local + QStringLiteral("\n");
    QSet<ConsoleDestination> covered;
    const auto row = [&covered](const QByteArray& name,
                                ConsoleDestination destination) -> QTestData& {
        // Adding rows only through this helper keeps the covered set complete for the check at the
        // end. It streams the destination itself, so callers continue with the given URL.
        covered.insert(destination);
        return QTest::newRow(name.constData()) << destination;
    };
    using D = ConsoleDestination;

    // The assistant and the modeler: the standard resolution (the given URL, then the one
    // variable exactly as written, then the production origin).
    for (const D standard : {D::intelligence, D::modeler}) {
        // The prefix keeps the row names of the two laboratories apart.
        const QByteArray lab = ConsoleDestinations::rawValue(standard).toUtf8();
        const auto name = [&lab](const char* text) { return QByteArray(lab + ": " + text); };
        row(name("nothing set"), standard) << none << none << none << none << production();
        row(name("variable empty"), standard)
            << none << Text(QString()) << none << none << production();
        row(name("variable no URL"), standard)
            << none << Text(QStringLiteral("not a url")) << none << none << production();
        row(name("variable on another host"), standard)
            << none << Text(foreign) << none << none << production();
        // QUrl lower-cases the scheme when it parses, so a check on the parsed URL would accept
        // this text. Expecting production pins down that the text itself is judged.
        row(name("variable with the scheme in capitals"), standard)
            << none << Text(QStringLiteral("HTTP://127.0.0.1:8000")) << none << none
            << production();
        row(name("variable with blanks is not trimmed"), standard)
            << none << padded << none << none << production();
        row(name("variable on loopback"), standard) << none << Text(local) << none << none << local;
        row(name("the other laboratories' variables are not read"), standard)
            << none << none << Text(local) << Text(local) << production();
        // Both URLs are allowed and differ in host and port, so the result shows which one was
        // taken: port 9000 from the given URL, not 8000 from the variable.
        row(name("an allowed given URL wins"), standard)
            << Text(other) << Text(local) << none << none << other;
        row(name("a refused given URL falls to the variable"), standard)
            << Text(foreign) << Text(local) << none << none << local;
        // The production host over plain http is still refused, and with no variable to fall back
        // on the production origin results.
        row(name("a refused given URL and no variable"), standard)
            << Text(QStringLiteral("http://") + LiveConsoleQuantTransport::productionHost()) << none
            << none << none << production();
    }

    // The comparative laboratory's starting target: the one variable, trimmed.
    row("comparative: variable with blanks is trimmed", D::comparativeValuation)
        << none << padded << none << none << local;
    row("comparative: refused variable", D::comparativeValuation)
        << none << Text(foreign) << none << none << production();
    row("comparative: the forecast's variable is not read", D::comparativeValuation)
        << none << none << Text(local) << none << production();

    // The forecast laboratory: a second variable, read only when the first is unset.
    row("forecast: variable with blanks is trimmed", D::nimboForecast)
        << none << padded << none << none << local;
    row("forecast: second variable when the first is unset", D::nimboForecast)
        << none << none << Text(other) << none << other;
    // Being set is what selects the first variable. Once example.org is refused the result is
    // production, although localhost:9000 in the second variable would have been allowed.
    row("forecast: a refused first variable hides an allowed second", D::nimboForecast)
        << none << Text(foreign) << Text(other) << none << production();
    // Empty still counts as set, so the second variable is not consulted.
    row("forecast: an empty first variable hides an allowed second", D::nimboForecast)
        << none << Text(QString()) << Text(other) << none << production();
    row("forecast: the attribution variable is not read", D::nimboForecast)
        << none << none << none << Text(other) << production();
    row("forecast: an allowed given URL wins", D::nimboForecast)
        << Text(other) << Text(local) << none << none << other;

    // The position laboratory: its own policy judges the choice, so a refused URL is kept (and
    // leaves the laboratory offline) instead of being passed over.
    row("position: variable with blanks is trimmed", D::positionAttribution)
        << none << padded << none << none << local;
    row("position: second variable when the first is unset", D::positionAttribution)
        << none << none << none << Text(other) << other;
    // The same refused host gives production under the forecast rule; here it comes back
    // unchanged.
    row("position: a refused first variable is kept for its policy", D::positionAttribution)
        << none << Text(foreign) << none << Text(other) << foreign;
    // Only something that parses as a URL can be kept for the policy. Other text gives production,
    // and the second variable stays unread.
    row("position: a first variable that is no URL gives production", D::positionAttribution)
        << none << Text(QStringLiteral("not a url")) << none << Text(other) << production();
    row("position: an empty first variable hides the second", D::positionAttribution)
        << none << Text(QString()) << none << Text(other) << production();
    row("position: the forecast's variable is not read", D::positionAttribution)
        << none << none << Text(other) << none << production();
    // The opposite of the standard rule, where a refused given URL gives way to the allowed
    // variable.
    row("position: a given URL is kept for its policy", D::positionAttribution)
        << Text(foreign) << Text(local) << none << none << foreign;

    // The account always talks to the production origin.
    row("account: no variable is read", D::account)
        << none << Text(local) << Text(local) << Text(local) << production();

    // A laboratory registered without rows here has a rule nobody has looked at.
    for (const LaboratoryRegistration& registration : ConsoleLaboratories::registrations())
        QVERIFY2(covered.contains(registration.destination()),
                 qPrintable(QStringLiteral("no rows for the registered laboratory ") +
                            registration.presentation.title.toString()));
}

void tst_ServiceEndpoints::baseURL()
{
    QFETCH(ConsoleDestination, destination);
    QFETCH(Text, given);
    QFETCH(Text, console);
    QFETCH(Text, forecast);
    QFETCH(Text, attribution);
    QFETCH(QString, expected);
    // The variables must be in place before resolve runs. An absent column value leaves its
    // variable unset, as init did.
    setVariable(consoleVariable, console);
    setVariable(forecastVariable, forecast);
    setVariable(attributionVariable, attribution);

    // Both sides are compared as QUrl, so the table can state the expected address as plain text.
    QCOMPARE(ServiceEndpoints::resolve(ruleOf(destination), given), QUrl(expected));
}

void tst_ServiceEndpoints::positionShowsTheVariableAsFound()
{
    // The steps below build on each other: no variable set, then the second one alone, then both.
    const ServiceEndpointRule position = PositionAttributionLaboratory::endpointRule;
    // After init no variable is set, and the answer is an empty optional rather than empty text.
    QCOMPARE(ServiceEndpoints::environmentValue(position), Text());
    qputenv(attributionVariable, "http://localhost:9000");
    QCOMPARE(ServiceEndpoints::environmentValue(position),
             Text(QStringLiteral("http://localhost:9000")));
    // Presence decides, and the text is not trimmed: the endpoint field shows it as found.
    qputenv(consoleVariable, " nonsense\n");
    // The attribution variable is still set to a valid address, yet the first variable wins even
    // with text that is no URL.
    QCOMPARE(ServiceEndpoints::environmentValue(position), Text(QStringLiteral(" nonsense\n")));
    // Two variables are set by now, so the empty result shows that the account rule reads neither.
    QCOMPARE(ServiceEndpoints::environmentValue(ServiceEndpoints::accountRule), Text());
}

QTEST_GUILESS_MAIN(tst_ServiceEndpoints)
#include "tst_ServiceEndpoints.moc"
