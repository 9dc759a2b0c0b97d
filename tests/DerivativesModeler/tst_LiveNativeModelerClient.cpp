/*
 * Runs a LiveNativeModelerClient against a FakeResearchService over TLS and checks both directions
 * of the exchange. A typical test registers a canned reply for one endpoint path, builds a client,
 * awaits one of its coroutines, and then compares the decoded result or error text, or the request
 * the service recorded. The transport and the service are shared by the tests, so routes and
 * recorded requests are cleared before each one, while the service itself is started once. Tests
 * with a companion _data function repeat the same steps for a table of replies or inputs. The last
 * test sets the base URL environment variable itself and removes it again.
 */
#include "Architecture/LiveConsoleQuantTransport.h"
#include "DerivativesModeler/LiveNativeModelerClient.h"
#include "DerivativesModeler/NativeModelerClientError.h"
#include "DerivativesModeler/NativeModelerMath.h"
#include "Platform/HttpTransport.h"
#include "Platform/JsonCodec.h"
#include "support/FakeResearchService.h"
#include "support/TestCoroutines.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>
#include <limits>

using namespace std::chrono_literals;
using Reply = FakeResearchService::Reply;

namespace {

// The second value is the underlying price, 142, and the braces hold the strikes 140 and 150
// around it. The comparison test changes the underlying in a copy to obtain a second scenario.
const ModelerInputs bullCallSpread{
    ModelerStrategy::bullCallSpread, 142, {140, 150}, 45, 38, 4.5, 0};
// One strike, equal to the underlying price of 245. A blank prompt sent with these inputs becomes
// "Model a long straddle."
const ModelerInputs longStraddle{ModelerStrategy::longStraddle, 245, {245}, 30, 36, 4.5, 0};

// Gives a strategy, an underlying price and one strike but none of the other inputs, so the client
// has to fill in the rest. It is also enough of a scenario for the generate endpoint to accept,
// which the time-out test relies on.
const QJsonObject scenarioReply{
    {QStringLiteral("scenario"),
     QJsonObject{{QStringLiteral("perspective"), QStringLiteral("structure_view")},
                 {QStringLiteral("parameters"),
                  QJsonObject{{QStringLiteral("strategy"), QStringLiteral("long_call")},
                              {QStringLiteral("underlying_price"), 250},
                              {QStringLiteral("strike_k1"), 260}}}}}};

// What a failed operation threw, as the banner would show it.
template <typename T> QString failureOf(QCoro::Task<T>&& task)
{
    // The task's result is dropped, since callers want the message alone. An exception that is not
    // a ConsoleError passes through and fails the test instead of being turned into text.
    try {
        await(std::move(task));
    } catch (const ConsoleError& error) {
        return error.description();
    }
    // Stands for success and is compared word for word by the callers, so a change here must be
    // repeated there.
    return QStringLiteral("(no failure)");
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared. The names initTestCase
// and init are hooks, and a slot ending in _data supplies the rows for the slot named without that
// ending.
class tst_LiveNativeModelerClient : public QObject
{
    Q_OBJECT

private:
    // One transport and one service last for the whole run; the clients are built anew inside the
    // tests.
    HttpTransport m_transport;
    FakeResearchService m_service;

    // The base URL is read from the service at the time of the call, so the service must already
    // be started. With no argument the limits are the defaults of 25, 60 and 25 seconds that
    // eachEndpointHasItsOwnTimeout checks.
    LiveNativeModelerClient client(LiveNativeModelerClient::Timeouts timeouts = {})
    {
        return LiveNativeModelerClient(m_transport, m_service.baseUrl(), timeouts);
    }

private slots:
    void initTestCase()
    {
        // A failed check in this hook makes Qt Test skip the test functions, so they do not each
        // fail for want of a service.
        QVERIFY(m_service.startTls());
        // A value inherited from the shell would otherwise be part of the starting state.
        // baseUrlResolution sets the variable itself.
        qunsetenv("YARVO_CONSOLE_API_BASE_URL");
    }

    // Runs before each test function and again before each data row. Tests read requests().first()
    // and compare request counts, so a request left over from an earlier row would be taken for
    // their own.
    void init()
    {
        m_service.clearRoutes();
        m_service.clearRequests();
    }

    void interpretSendsThePromptAndReadsTheScenario()
    {
        m_service.route("POST", QStringLiteral("/api/modeler/scenario"),
                        Reply::json(scenarioReply));
        LiveNativeModelerClient modeler = client();
        // "accept" is written in lower case on purpose: header names ignore case, so it has to
        // replace the standard Accept header instead of being sent beside it.
        const AuthHeaders identity{
            {QStringLiteral("X-Modeler-Session"), QStringLiteral("client-7")},
            {QStringLiteral("X-Yarvo-Auth-Session"), QStringLiteral("token-9")},
            {QStringLiteral("accept"), QStringLiteral("application/vnd.yarvo+json")}};
        const ModelerScenarioInterpretation interpretation =
            await(modeler.interpretScenario(QStringLiteral("  a 45-day call  "),
                                            ModelerPerspective::automatic, std::nullopt, identity));

        // 250 and 260 come from the reply. The values 30, 30, 4.5 and 0 are not in it and are the
        // client's own defaults. The 45 of the prompt does not turn up either, so the prompt's
        // wording is not read locally.
        QCOMPARE(interpretation.inputs,
                 (ModelerInputs{ModelerStrategy::longCall, 250, {260}, 30, 30, 4.5, 0}));
        // The request asked for the automatic perspective; the reply's "structure_view" decides
        // what is reported.
        QCOMPARE(interpretation.perspective, ModelerPerspective::structure);
        const FakeResearchService::Request request = m_service.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QStringLiteral("/api/modeler/scenario"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("X-Modeler-Session"), QByteArray("client-7"));
        QCOMPARE(request.header("X-Yarvo-Auth-Session"), QByteArray("token-9"));
        // A given header replaces the standard one of the same name.
        QCOMPARE(request.headerCount("Accept"), 1);
        QCOMPARE(request.header("Accept"), QByteArray("application/vnd.yarvo+json"));
        const QJsonObject body = request.jsonBody();
        // The blanks around the prompt are sent as typed.
        QCOMPARE(body.value(QStringLiteral("prompt")).toString(),
                 QStringLiteral("  a 45-day call  "));
        QCOMPARE(body.value(QStringLiteral("perspective")).toString(), QStringLiteral("auto"));
        // Without an observed spot the key is left out altogether, not sent as null or as an empty
        // object.
        QVERIFY(!body.contains(QStringLiteral("parameters")));
    }

    // A spot is passed on when it is a usable price. NaN has its own row because each ordered
    // comparison with it is false, so a test such as "spot <= 0" alone would let it through.
    void observedSpot_data()
    {
        QTest::addColumn<std::optional<double>>("observedSpot");
        QTest::addColumn<bool>("sent");
        QTest::newRow("none") << std::optional<double>() << false;
        QTest::newRow("zero") << std::optional(0.0) << false;
        QTest::newRow("negative") << std::optional(-5.0) << false;
        QTest::newRow("not a number")
            << std::optional(std::numeric_limits<double>::quiet_NaN()) << false;
        QTest::newRow("101.5") << std::optional(101.5) << true;
    }

    void observedSpot()
    {
        QFETCH(std::optional<double>, observedSpot);
        QFETCH(bool, sent);
        m_service.route("POST", QStringLiteral("/api/modeler/scenario"),
                        Reply::json(scenarioReply));
        LiveNativeModelerClient modeler = client();
        await(modeler.interpretScenario(QStringLiteral("call"), ModelerPerspective::time,
                                        observedSpot, {}));
        const QJsonObject body = m_service.requests().first().jsonBody();
        // Checks presence in both directions: the key must be there for 101.5 and absent for the
        // other four rows.
        QCOMPARE(body.contains(QStringLiteral("parameters")), sent);
        // Compares the whole object, so the price must be its sole entry. The number is fixed to
        // the one row that is sent; a further sent row would need its expected value taken from
        // the row.
        if (sent)
            QCOMPARE(body.value(QStringLiteral("parameters")).toObject(),
                     (QJsonObject{{QStringLiteral("underlying_price"), 101.5}}));
    }

    void generateSendsTheScenarioWithAFreshRequestId()
    {
        // Holds a title and the scenario but no plot, so the priced scenario is what makes this
        // reply acceptable. It names no perspective, which leaves that choice to the client.
        const QJsonObject rendered{
            {QStringLiteral("didactic"),
             QJsonObject{{QStringLiteral("strategy_title"), QStringLiteral("Straddle surface")}}},
            {QStringLiteral("scenario"),
             QJsonObject{{QStringLiteral("parameters"),
                          LiveNativeModelerClient::parametersDict(longStraddle)}}}};
        m_service.route("POST", QStringLiteral("/api/modeler/generate"), Reply::json(rendered));
        LiveNativeModelerClient modeler = client();
        // The prompt consists of blanks and a line break, so the client has to write one from the
        // strategy.
        const ModelerAuthoritativeOutput output = await(modeler.generateSurface(
            QStringLiteral(" \n "), ModelerPerspective::automatic, longStraddle, {}));
        // A second request with a prompt of its own shows that given words are kept, and supplies
        // a second request id to compare with the first.
        await(modeler.generateSurface(QStringLiteral("again"), ModelerPerspective::volatility,
                                      longStraddle, {}));

        QCOMPARE(output.title, QStringLiteral("Straddle surface"));
        QCOMPARE(output.inputs, longStraddle);
        QCOMPARE(output.perspective,
                 ModelerPerspective::time); // the automatic request falls back to time
        const QList<FakeResearchService::Request> requests =
            m_service.requests(QStringLiteral("/api/modeler/generate"));
        // The requests are kept in order of arrival: index 0 is the blank prompt, index 1 is
        // "again".
        QCOMPARE(requests.size(), 2);
        const QJsonObject body = requests[0].jsonBody();
        QCOMPARE(body.value(QStringLiteral("prompt")).toString(),
                 QStringLiteral("Model a long straddle."));
        QCOMPARE(body.value(QStringLiteral("perspective")).toString(), QStringLiteral("auto"));
        QCOMPARE(body.value(QStringLiteral("include_illustration")), QJsonValue(false));
        QCOMPARE(body.value(QStringLiteral("include_static_png")), QJsonValue(false));
        // Both sides use parametersDict, so this proves that the dictionary is sent whole, not
        // that its keys are right. The literal profile name checked next pins one entry
        // independently.
        QCOMPARE(body.value(QStringLiteral("parameters")).toObject(),
                 LiveNativeModelerClient::parametersDict(longStraddle));
        QCOMPARE(body.value(QStringLiteral("parameters"))
                     .toObject()
                     .value(QStringLiteral("assumption_profile"))
                     .toString(),
                 QStringLiteral("synthetic_modeler_v1"));
        const QString requestId = body.value(QStringLiteral("request_id")).toString();
        // The id must be in upper-case hexadecimal, grouped 8-4-4-4-12 and without braces. QUuid's
        // own text form is lower case and would not match. On a mismatch the id is printed.
        QVERIFY2(
            QRegularExpression(
                QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                .match(requestId)
                .hasMatch(),
            qPrintable(requestId));
        // The id belongs to the request, not to the client: two calls on the same client must not
        // share one.
        QVERIFY(requests[1].jsonBody().value(QStringLiteral("request_id")).toString() != requestId);
        QCOMPARE(requests[1].jsonBody().value(QStringLiteral("prompt")).toString(),
                 QStringLiteral("again"));
    }

    void compareSendsBothScenariosPerShare()
    {
        // Holds the total change and a single Greek term, enough for a report to be returned but
        // not for one marked as verified.
        m_service.route(
            "POST", QStringLiteral("/api/modeler/compare"),
            Reply::json(QJsonObject{
                {QStringLiteral("attribution"), QJsonObject{{QStringLiteral("total_change"), 1.2},
                                                            {QStringLiteral("gamma_pnl"), 0.1}}}}));
        // Differs from the first scenario in the underlying alone, 146 against 142, so sending the
        // two in the wrong order or sending one twice would fail the checks below.
        ModelerInputs b = bullCallSpread;
        b.underlying = 146;
        LiveNativeModelerClient modeler = client();
        const ModelerComparisonReport report =
            await(modeler.compareScenarios(bullCallSpread, b, {}));
        QCOMPARE(report.totalChange, 1.2);
        QVERIFY(!report.isServerVerified); // four terms and both values left out
        const QJsonObject body = m_service.requests().first().jsonBody();
        QCOMPARE(body.value(QStringLiteral("scenario_a")).toObject(),
                 LiveNativeModelerClient::parametersDict(bullCallSpread));
        QCOMPARE(body.value(QStringLiteral("scenario_b")).toObject(),
                 LiveNativeModelerClient::parametersDict(b));
        QCOMPARE(body.value(QStringLiteral("unit_scale")).toString(), QStringLiteral("per_share"));
    }

    // A successful status with a body that is no readable object is no answer of the service:
    // every endpoint fails and says what was wrong, so no local stand-in passes for a result the
    // service verified.
    void unreadableRepliesFailOnEveryEndpoint_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("description");

        // Exactly the 100 bytes the reply announces, cut inside a list.
        const QByteArray cutShort =
            QByteArray(
                "{\"didactic\": {\"strategy_title\": \"Iron Condor\"}, \"interactive_plot\": "
                "{\"data\": [{\"type\": \"surface\", \"x\": [1, 2, 3, 4, 5, 6, 7, 8")
                .left(100);
        // Opens with one row, and the loop adds a million more, so the finished text is valid JSON
        // with 1,000,001 rows of one value each. It is refused for its size, not for its syntax.
        QByteArray tooManyRows =
            "{\"interactive_plot\": {\"data\": [{\"type\": \"surface\", \"z\": [[1]";
        for (int row = 0; row < 1'000'000; ++row)
            tooManyRows += ",[1]";
        tooManyRows += "]}]}}";
        const QString unreadable =
            QStringLiteral("The modeler service's reply could not be read: ");
        // Three endpoints with three bodies give nine rows. The expected text does not depend on
        // the endpoint, so all three have to read replies under the same rules and limits.
        for (const char* path :
             {"/api/modeler/generate", "/api/modeler/compare", "/api/modeler/scenario"}) {
            const QString endpoint = QString::fromLatin1(path);
            // The cut keeps offsets 0 to 99. The last two bytes are the opening quote and the
            // letter of the key "x", whose closing quote is lost, so the parser runs out of input
            // inside a string at offset 100.
            QTest::addRow("%s, cut short", path)
                << endpoint << cutShort
                << unreadable + QStringLiteral("The data is not valid JSON (unterminated string "
                                               "at offset 100).");
            // Valid JSON of the wrong shape: parsing succeeds and the check for an object at the
            // top level fails.
            QTest::addRow("%s, a list", path)
                << endpoint << QByteArray("[1, 2, 3]")
                << unreadable +
                       QStringLiteral("Expected an object but found an array (at the top level).");
            QTest::addRow("%s, a million surface rows", path)
                << endpoint << tooManyRows
                << unreadable + QStringLiteral("More than 200 surface points, the most the console "
                                               "reads (at interactive_plot.data[0].z).");
        }
    }

    void unreadableRepliesFailOnEveryEndpoint()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, description);
        // Status 200 and a JSON content type leave the body as the sole reason for failing.
        m_service.route("POST", path, Reply::text(200, body, "application/json"));
        LiveNativeModelerClient modeler = client();
        QString failure;
        // Picks the client call that posts to the row's path. A path with neither ending is
        // treated as the scenario endpoint, so a new endpoint needs a branch of its own.
        if (path.endsWith(u"generate"))
            failure = failureOf(modeler.generateSurface(
                QStringLiteral("x"), ModelerPerspective::time, longStraddle, {}));
        else if (path.endsWith(u"compare"))
            failure = failureOf(modeler.compareScenarios(bullCallSpread, bullCallSpread, {}));
        else
            failure = failureOf(modeler.interpretScenario(
                QStringLiteral("x"), ModelerPerspective::time, std::nullopt, {}));
        QCOMPARE(failure, description);
    }

    // A reply with a success status is the service's verified surface or authoritative comparison
    // only when it carries what that verdict rests on: a surface of its own or the scenario it
    // priced, the figures of the attribution. Without them the console's own grid and entry costs
    // would be shown under the service's name; the request fails with the service's own error
    // text, or says what was missing.
    void verdictRestsOnTheReplysContent_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("failure"); // empty: the reply stands

        const QString generate = QStringLiteral("/api/modeler/generate");
        const QString compare = QStringLiteral("/api/modeler/compare");
        const QString noSurface =
            QStringLiteral("The modeler service's reply held no surface and no scenario.");
        const QString noFigures =
            QStringLiteral("The modeler service's reply held no attribution figures.");
        // Sent with a success status for both endpoints, so the service's own words must win over
        // the client's "held no ..." text.
        const QJsonObject overloaded{
            {QStringLiteral("error"), QStringLiteral("model overloaded, try later")}};
        // A complete small surface: two x values, two y values and a grid of two rows by two
        // columns.
        const QJsonObject surfaceTrace{
            {QStringLiteral("type"), QStringLiteral("surface")},
            {QStringLiteral("x"), QJsonArray{240, 250}},
            {QStringLiteral("y"), QJsonArray{0, 30}},
            {QStringLiteral("z"), QJsonArray{QJsonArray{1, 2}, QJsonArray{3, 4}}}};
        const QJsonObject pricedScenario{
            {QStringLiteral("parameters"), LiveNativeModelerClient::parametersDict(longStraddle)}};

        QTest::newRow("render: an empty object") << generate << QJsonObject() << noSurface;
        QTest::newRow("render: the service's error text")
            << generate << overloaded << QStringLiteral("model overloaded, try later");
        // The text is neither empty nor blank but has no letter or digit, so it would tell the
        // user nothing and the client's own message is used.
        QTest::newRow("render: an error text without words")
            << generate << QJsonObject{{QStringLiteral("error"), QStringLiteral(" - ")}}
            << noSurface;
        QTest::newRow("render: texts alone")
            << generate
            << QJsonObject{{QStringLiteral("didactic"),
                            QJsonObject{{QStringLiteral("strategy_title"), QStringLiteral("T")}}},
                           {QStringLiteral("disclosure"), QStringLiteral("D")}}
            << noSurface;
        // The plot has a data list, but its one trace is of type scatter, which does not count as
        // a surface.
        QTest::newRow("render: a plot without a usable surface")
            << generate
            << QJsonObject{{QStringLiteral("interactive_plot"),
                            QJsonObject{{QStringLiteral("data"),
                                         QJsonArray{QJsonObject{{QStringLiteral("type"),
                                                                 QStringLiteral("scatter")}}}}}}}
            << noSurface;
        // The trace is usable and would be accepted without the preferred view, as the row "a
        // surface of its own" shows. Asking for the payoff view makes the scenario necessary.
        QTest::newRow("render: a payoff view without a scenario")
            << generate
            << QJsonObject{{QStringLiteral("preferred_view"), QStringLiteral("payoff")},
                           {QStringLiteral("interactive_plot"),
                            QJsonObject{{QStringLiteral("data"), QJsonArray{surfaceTrace}}}}}
            << noSurface;
        // A scenario object being present is not enough: its strategy must be one the client can
        // model.
        QTest::newRow("render: a scenario of an unknown strategy")
            << generate
            << QJsonObject{{QStringLiteral("scenario"),
                            QJsonObject{{QStringLiteral("strategy"), QStringLiteral("butterfly")}}}}
            << noSurface;
        QTest::newRow("render: a surface of its own")
            << generate
            << QJsonObject{{QStringLiteral("interactive_plot"),
                            QJsonObject{{QStringLiteral("data"), QJsonArray{surfaceTrace}}}}}
            << QString();
        QTest::newRow("render: the scenario it priced")
            << generate << QJsonObject{{QStringLiteral("scenario"), pricedScenario}} << QString();
        // Two rules in one row: an error text does not spoil a reply that carries a surface, and
        // the figure is also found under "plotly_figure" instead of "interactive_plot".
        QTest::newRow("render: a surface beside an error text stands")
            << generate
            << QJsonObject{{QStringLiteral("error"), QStringLiteral("partial render")},
                           {QStringLiteral("plotly_figure"),
                            QJsonObject{{QStringLiteral("data"), QJsonArray{surfaceTrace}}}}}
            << QString();

        QTest::newRow("compare: an empty object") << compare << QJsonObject() << noFigures;
        QTest::newRow("compare: the service's error text")
            << compare << overloaded << QStringLiteral("model overloaded, try later");
        QTest::newRow("compare: notes alone")
            << compare << QJsonObject{{QStringLiteral("notes"), QJsonArray{QStringLiteral("n")}}}
            << noFigures;
        // The text "1.2" is not converted to a number, so it counts as no figure at all.
        QTest::newRow("compare: figures written as text")
            << compare
            << QJsonObject{{QStringLiteral("attribution"),
                            QJsonObject{{QStringLiteral("total_change"), QStringLiteral("1.2")}}}}
            << noFigures;
        // A single numeric term is enough for the reply to stand; the total change may be missing.
        QTest::newRow("compare: one Greek term")
            << compare
            << QJsonObject{{QStringLiteral("attribution"),
                            QJsonObject{{QStringLiteral("vega_pnl"), -0.4}}}}
            << QString();
        // Figures outside the attribution count too, and one of the two scenario values is enough.
        QTest::newRow("compare: scenario values alone")
            << compare << QJsonObject{{QStringLiteral("scenario_a_value"), 4.1}} << QString();
    }

    void verdictRestsOnTheReplysContent()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, reply);
        QFETCH(QString, failure);
        m_service.route("POST", path, Reply::json(reply));
        LiveNativeModelerClient modeler = client();
        // An empty expected text means success, which failureOf reports as "(no failure)", so it
        // is translated before comparing.
        if (path.endsWith(u"generate"))
            QCOMPARE(failureOf(modeler.generateSurface(QStringLiteral("x"),
                                                       ModelerPerspective::time, longStraddle, {})),
                     failure.isEmpty() ? QStringLiteral("(no failure)") : failure);
        else
            QCOMPARE(failureOf(modeler.compareScenarios(bullCallSpread, bullCallSpread, {})),
                     failure.isEmpty() ? QStringLiteral("(no failure)") : failure);
    }

    // A reply outside 200 to 299 reads as the other laboratories' do: "Server returned HTTP",
    // the status and the service's message, else the body when it is one short sentence, else
    // the status's reason phrase with the body behind "Show Details".
    void failures_data()
    {
        // Description is the line shown at once and details the text kept behind it. Details stay
        // empty when the description already carries the service's words or when there is no body
        // to show.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("details");
        QTest::newRow("server error with its message")
            << Reply::json(500, QJsonObject{{QStringLiteral("error"),
                                             QStringLiteral("Engine unavailable")}})
            << "Server returned HTTP 500: Engine unavailable" << QString();
        // Markup is not a readable sentence, so the reason phrase takes its place and the raw body
        // moves to the details.
        QTest::newRow("HTML bad gateway")
            << Reply::text(502, "<html>Bad gateway</html>", "text/html")
            << "Server returned HTTP 502: Bad Gateway"
            << "<html>Bad gateway</html>";
        // The trailing line break is trimmed, and because the whole body is then in the
        // description, nothing is repeated in the details.
        QTest::newRow("a plain sentence")
            << Reply::text(503, "upstream restarting\n")
            << "Server returned HTTP 503: upstream restarting" << QString();
        // The number 42 under "error" is not turned into a message; the reply is treated as one
        // that has none.
        QTest::newRow("error that is not text")
            << Reply::json(422, QJsonObject{{QStringLiteral("error"), 42}})
            << "Server returned HTTP 422: Unprocessable Content"
            << "{\"error\":42}";
        // An error text with no words would leave the banner empty.
        QTest::newRow("empty error text")
            << Reply::json(503, QJsonObject{{QStringLiteral("error"), QString()}})
            << "Server returned HTTP 503: Service Unavailable"
            << "{\"error\":\"\"}";
        // The details show the body as sent, with its line break and tab still in escaped form.
        QTest::newRow("blank error text")
            << Reply::json(400, QJsonObject{{QStringLiteral("error"), QStringLiteral(" \n\t ")}})
            << "Server returned HTTP 400: Bad Request"
            << "{\"error\":\" \\n\\t \"}";
        // In UTF-16 each of these letters takes two code units, neither of which is a letter
        // alone. The search for words has to go by code point, or this message would be thrown
        // away.
        QTest::newRow("letters beyond the first plane are words")
            << Reply::json(500, QJsonObject{{QStringLiteral("error"),
                                             QStringLiteral(u"\U0001D400\U0001D401")}})
            << QStringLiteral(u"Server returned HTTP 500: \U0001D400\U0001D401") << QString();
        QTest::newRow("punctuation only")
            << Reply::json(500, QJsonObject{{QStringLiteral("error"), QStringLiteral("...")}})
            << "Server returned HTTP 500: Internal Server Error"
            << "{\"error\":\"...\"}";
        QTest::newRow("empty body") << Reply::text(502, QByteArray())
                                    << "Server returned HTTP 502: Bad Gateway" << QString();
        // The status is a success and the JSON is readable, but no strategy the client accepts is
        // found: the name sits directly under "scenario" and is spelt with capitals, unlike the
        // "long_call" of scenarioReply.
        QTest::newRow("success without a strategy")
            << Reply::json(QJsonObject{
                   {QStringLiteral("scenario"),
                    QJsonObject{{QStringLiteral("strategy"), QStringLiteral("Long_Call")}}}})
            << "Could not parse scenario parameters from response." << QString();
        // No status ever arrives here, so the text describes the connection and has no "Server
        // returned HTTP" in front.
        Reply dropped;
        dropped.dropConnection = true;
        QTest::newRow("dropped connection")
            << dropped << "The network connection was lost." << QString();
    }

    void failures()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, description);
        QFETCH(QString, details);
        m_service.route("POST", QStringLiteral("/api/modeler/scenario"), reply);
        LiveNativeModelerClient modeler = client();
        // Caught here and not through failureOf, because the details are needed as well as the
        // description.
        try {
            await(modeler.interpretScenario(QStringLiteral("x"), ModelerPerspective::time,
                                            std::nullopt, {}));
            QFAIL("the request must fail");
        } catch (const ConsoleError& error) {
            QCOMPARE(error.description(), description);
            QCOMPARE(error.details(), details);
        }
    }

    void serverErrorKeepsItsStatus()
    {
        m_service.route(
            "POST", QStringLiteral("/api/modeler/generate"),
            Reply::json(503, QJsonObject{{QStringLiteral("error"), QStringLiteral("busy")}}));
        LiveNativeModelerClient modeler = client();
        try {
            await(modeler.generateSurface(QStringLiteral("x"), ModelerPerspective::time,
                                          longStraddle, {}));
            // Catching the specific type lets the test read the kind and the status as values.
            // Callers can tell a 503 from other failures without searching the message.
            QFAIL("a 503 must fail");
        } catch (const NativeModelerClientError& error) {
            QCOMPARE(error.kind(), NativeModelerClientError::Kind::serverError);
            QCOMPARE(error.statusCode(), 503);
        }
    }

    void scenarioThatCannotBeWrittenIsNotSent()
    {
        ModelerInputs broken = bullCallSpread;
        // JSON has no way to write infinity, so encoding the body must throw before anything is
        // sent.
        broken.ivPct = std::numeric_limits<double>::infinity();
        LiveNativeModelerClient modeler = client();
        QVERIFY_THROWS_EXCEPTION(Json::EncodeError,
                                 await(modeler.compareScenarios(broken, bullCallSpread, {})));
        // No route was registered, and the count of zero shows that the failure came before the
        // network was used, not from a reply.
        QCOMPARE(m_service.requests().size(), 0);
    }

    // Each endpoint has its own time-out: with the scenario and comparison limits below the
    // service's delay and the surface's above it, only the surface arrives.
    void eachEndpointHasItsOwnTimeout()
    {
        // Pins the defaults, since the rest of this test replaces them with short limits.
        QCOMPARE(LiveNativeModelerClient::Timeouts().scenario, 25s);
        QCOMPARE(LiveNativeModelerClient::Timeouts().generate, 60s);
        QCOMPARE(LiveNativeModelerClient::Timeouts().compare, 25s);

        for (const char* path :
             {"/api/modeler/scenario", "/api/modeler/generate", "/api/modeler/compare"}) {
            // The same reply serves all three paths. It holds a priced scenario, so generate
            // accepts it once it arrives.
            Reply slow = Reply::json(scenarioReply);
            slow.delay = 700ms;
            m_service.route("POST", QString::fromLatin1(path), slow);
        }
        // The order is scenario, generate, compare. With replies delayed by 700 ms, the limits of
        // 200 ms run out and the one of 5000 ms does not.
        LiveNativeModelerClient modeler = client({200ms, 5000ms, 200ms});
        QCOMPARE(failureOf(modeler.interpretScenario(QStringLiteral("x"), ModelerPerspective::time,
                                                     std::nullopt, {})),
                 QStringLiteral("The request timed out."));
        // This reply has no attribution figures and would fail even if it arrived, so the exact
        // time-out text is what proves the limit was applied.
        QCOMPARE(failureOf(modeler.compareScenarios(bullCallSpread, bullCallSpread, {})),
                 QStringLiteral("The request timed out."));
        QCOMPARE(failureOf(modeler.generateSurface(QStringLiteral("x"), ModelerPerspective::time,
                                                   bullCallSpread, {})),
                 QStringLiteral("(no failure)"));
    }

    void baseUrlResolution()
    {
        // The variable is set before the client is built without a URL; the request reaching the
        // fake service then shows where the address came from.
        qputenv("YARVO_CONSOLE_API_BASE_URL", m_service.baseUrl().toUtf8());
        m_service.route("POST", QStringLiteral("/api/modeler/scenario"),
                        Reply::json(scenarioReply));
        LiveNativeModelerClient fromEnvironment(m_transport);
        await(fromEnvironment.interpretScenario(QStringLiteral("x"), ModelerPerspective::time,
                                                std::nullopt, {}));
        QCOMPARE(m_service.requestCount(QStringLiteral("/api/modeler/scenario")), 1);

        // A refused given URL passes over to the environment's.
        LiveNativeModelerClient refusedGiven(m_transport,
                                             QStringLiteral("https://elsewhere.example.org"));
        QCOMPARE(refusedGiven.baseURL(), QUrl(m_service.baseUrl()));

        // With no URL given and the environment's refused, the production origin is the last
        // resort. The test reads the resolved address and sends nothing, so no real service is
        // contacted.
        qputenv("YARVO_CONSOLE_API_BASE_URL", "https://elsewhere.example.org");
        LiveNativeModelerClient refusedEnvironment(m_transport);
        QCOMPARE(refusedEnvironment.baseURL(), LiveConsoleQuantTransport::productionOrigin());
        qunsetenv("YARVO_CONSOLE_API_BASE_URL");
    }
};

// Provides an application object with an event loop, which the network code and the awaited
// coroutines need, but no GUI. The .moc file is included after it because a class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_LiveNativeModelerClient)
#include "tst_LiveNativeModelerClient.moc"
