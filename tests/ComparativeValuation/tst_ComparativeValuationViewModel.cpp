/*
 * Drives the comparative valuation view model, without a GUI, against a fake HTTP service on the
 * loopback address. Data tables carry form edits as function objects, so a row can hold whatever
 * sequence of setter calls it needs, and small helpers build the service's replies, canned or
 * echoed from the request. Operations are either awaited to their end, or started and left running
 * while the test polls the request count and acts before the reply lands. What was saved is
 * checked by opening a second model on the same settings path, or by reading a research vault
 * after its writes have settled. The shared service and settings path are reset before each test
 * row, so expectations about request counts and saved entries hold for that row alone.
 */
#include "Architecture/LiveConsoleQuantTransport.h"
#include "ComparativeFixtures.h"
#include "ComparativeValuation/ComparativeJSONCodec.h"
#include "ComparativeValuation/ComparativeValuationLaboratory.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "Platform/HttpTransport.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/FakeResearchService.h"
#include "support/ReplyGate.h"
#include "support/TestCoroutines.h"
#include "support/VaultWrites.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

using namespace std::chrono_literals;
using Reply = FakeResearchService::Reply;
using Client = URLSessionComparativeValuationClient;
using ViewModel = ComparativeValuationViewModel;
using Edit = std::function<void(ViewModel&)>;
using ComparativeFixtures::ServiceWording;

// QtTest stores data columns as QVariant, so these types are registered as metatypes before they
// appear in addColumn and QFETCH. The macro specializes a template of Qt's, which is why both
// lines stand at global scope and not inside the anonymous namespace below.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(ServiceWording)

namespace {

// A NaN compares false with every number, so a check written as "below the minimum or above the
// maximum" would let it pass. The rows that use it expect the same refusal as a number out of
// range.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
// Infinity satisfies "greater than zero", so a strike check needs a test for finite values as
// well; the row that uses it expects the strike's ordinary refusal.
const double infinity = std::numeric_limits<double>::infinity();

// Decodes the fixture afresh at each call and returns it by value, so a test may alter its copy
// without touching what a later call, or an expected value built from one, will hold.
ComparativeValuationResponseDTO exhibit()
{
    return ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(
        ComparativeFixtures::exhibitBytes());
}

// The exhibit as another valuation: its own digests (so its own id) and symbol.
ComparativeValuationResponseDTO variant(const QString& symbol, int number)
{
    // Starts from a complete, decodable response, so a test names just what sets its valuation
    // apart. The output digest stays the exhibit's; the changed input digest is what gives the
    // variant its own id.
    ComparativeValuationResponseDTO response = exhibit();
    response.artifact.request.symbol = symbol;
    // Twelve digits padded with zeros and 52 letters make the 64 characters of a SHA-256 in hex.
    // Number 7, for example, gives 000000000007 followed by 52 times "a", so different numbers
    // give different digests.
    response.artifact.inputSha256 =
        QStringLiteral("%1").arg(number, 12, 10, QLatin1Char('0')) + QString(52, u'a');
    return response;
}

// Encodes with the same codec the client's types use, so a test can compare the displayed response
// with the one it passed in, as far as the written form keeps it: timestamps, for one, are written
// in whole seconds.
Reply responseReply(const ComparativeValuationResponseDTO& response)
{
    return Reply::text(200, ComparativeJSONCodec::encode(response), "application/json");
}

// The flags are taken as given and not checked against each other, which lets a table hold a
// replay that is reproduced although its digests differ. The input digests are reported as
// matching in both cases, so a verdict turns on the output and on `reproduced`.
Reply replayReply(bool reproduced, bool outputMatch, double priceDiff)
{
    ComparativeReplayResponseDTO reply;
    reply.replay.reproduced = reproduced;
    reply.replay.inputSha256Match = true;
    reply.replay.outputSha256Match = outputMatch;
    // A verdict about the artifact the tests put on display (the exhibit's output, whatever
    // inputs an echo gives it).
    reply.replay.originalOutputSha256 = exhibit().artifact.outputSha256;
    // A mismatch needs a digest of the right length that is not the original's, hence 64 repeated
    // characters. With a match both fields hold the same text, so the flag and the digests agree.
    reply.replay.replayedOutputSha256 =
        outputMatch ? reply.replay.originalOutputSha256 : QString(64, u'b');
    reply.replay.maxAbsPriceDiff = priceDiff;
    reply.replay.replayedArtifact = exhibit().artifact;
    reply.markdownReport = QStringLiteral("# Replay");
    return Reply::text(200, ComparativeJSONCodec::encode(reply), "application/json");
}

// Takes the reply by value, so the caller's own copy keeps its delay and a temporary can be
// wrapped in place inside a route or a sequence of replies.
Reply delayed(Reply reply, std::chrono::milliseconds delay)
{
    reply.delay = delay;
    return reply;
}

// Sends the fixture's bytes as they are, not decoded and encoded again, so the client reads the
// catalogue in the form the fixture holds it.
Reply catalogueReply()
{
    return Reply::text(200, ComparativeFixtures::capabilitiesBytes(), "application/json");
}

// A failure of the service in its own words.
Reply serviceFailure(int status, const QString& error)
{
    // The status and the "error" text both reach the user: 503 with "maintenance" is expected on
    // screen as "Server returned HTTP 503: maintenance".
    return Reply::json(status, QJsonObject{{QStringLiteral("error"), error}});
}

// A cash schedule of these rows (days from the valuation, amount), in this order.
Edit cashSchedule(const QList<std::pair<int, double>>& rows)
{
    // The rows are captured by value because the edit outlives the data function: the table is
    // built first, and the edit runs later in the test proper. A reference would point at a list
    // that is gone by then.
    return [rows](ViewModel& m) {
        m.setDividendTreatment(QStringLiteral("cash_schedule"));
        // The drafts get new ids whenever the edit runs, so a table cannot name a row by its id.
        // It gives the row's index instead, and the test looks the id up in the model.
        QList<CashDividendDraft> drafts;
        for (const auto& [days, amount] : rows)
            drafts.append({QUuid::createUuid(), days, amount});
        m.setCashDividends(drafts);
    };
}

// The service values what it is sent, `delay` after it is asked.
FakeResearchService::Handler echoingService(std::chrono::milliseconds delay)
{
    // The answer is computed from the request's body, so the figures carry the inputs that were
    // really sent. A canned reply could not show whether a change of the form reached the request
    // or came too late for it.
    return [delay](const FakeResearchService::Request& request) {
        Reply reply = Reply::text(200, ComparativeFixtures::echoedValuation(request.body),
                                  "application/json");
        reply.delay = delay;
        return reply;
    };
}

// The service values what it is sent and writes the request back in `wording`; with a gate, the
// reply waits until the test releases it.
FakeResearchService::Handler echoingService(const std::shared_ptr<ReplyGate>& gate,
                                            const ServiceWording& wording)
{
    // Gate and wording are captured by value: the shared pointer keeps the gate alive for as long
    // as the route holds this handler, even after the test's own pointer has gone. Callers with
    // nothing to hold back pass a null gate.
    return [gate, wording](const FakeResearchService::Request& request) {
        Reply reply = Reply::text(200, ComparativeFixtures::echoedValuation(request.body, wording),
                                  "application/json");
        // Setting the gate on the reply, rather than waiting inside the handler, lets the request
        // be recorded first. A test can therefore wait until the request has arrived, edit the
        // form, and then release the reply.
        reply.heldUntil = gate;
        return reply;
    };
}

// A service that places the expiry at 23:59:59 on its day and writes figures to 12 significant
// digits; with the console's clock at 22:09:01.75 its expiry lies 365.0770601851852 days after
// the valuation of a 365-day horizon.
const ServiceWording inItsOwnWords{QStringLiteral("23:59:59"), true};
// The 750 ms play no part in the fraction above, because a request carries whole seconds: from
// 22:09:01 to 23:59:59 are 6658 seconds, and 6658 / 86400 is 0.0770601851852 of a day. A
// comparison of exact durations would thus see 365.077 days where the form says 365.
const QDateTime lateInTheDay(QDate(2026, 11, 16), QTime(22, 9, 1, 750), Qt::UTC);

// What the figures' notice says of one valued input against the form's.
QString figuresNotice(const QString& contract, const QString& differences)
{
    // The tests pass the contract as it was valued, such as "SYNTH 100 PUT", and the differences
    // already joined with semicolons. The sentence around them is kept here so that a change of
    // wording is made in one place.
    return QStringLiteral("These figures were valued for ") + contract + QStringLiteral(" with ") +
           differences + QStringLiteral(". The form's inputs have not been valued yet.");
}

// An id the catalogue does not hold gives a default preset with an empty presetId, not a failure.
// A test that depends on the fixture checks that field before it applies the preset, as
// applyingPresets does.
ComparativePresetDTO preset(const QString& id)
{
    const auto capabilities = ComparativeJSONCodec::decode<CapabilitiesResponseDTO>(
        ComparativeFixtures::capabilitiesBytes());
    for (const ComparativePresetDTO& candidate : capabilities.presets)
        if (candidate.presetId == id)
            return candidate;
    return {};
}

} // namespace

// QtTest runs the private slots one after another on a single instance. A slot whose name ends in
// _data fills the table for the slot of the same name without the suffix, and init() runs before
// each row of that table, so two rows share no routes and no settings file.
class tst_ComparativeValuationViewModel : public QObject
{
    Q_OBJECT

private:
    // Handed to the clients the factory makes. As a member it outlives the models, which are
    // locals of the test functions, so a request still on its way when a test returns has not lost
    // its transport.
    HttpTransport m_transport;
    // One server listens for the whole run. Its routes and its record of requests are emptied in
    // init(), so requestCount() and requests().first() speak of the current row.
    FakeResearchService m_service;
    // Replacing the pointer in init() destroys the previous QTemporaryDir, which removes that
    // folder with the settings and vaults in it.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Numbers the settings files: settings1.ini, settings2.ini and so on. QSettings objects on one
    // path share what they hold in memory, so a path used twice could show a test the values of an
    // earlier one.
    int m_settingsFiles = 0;
    QString m_settingsPath;

    // The model is given a way to make clients, not a client, because the service's address
    // follows from the target and the custom text, and tests set these after construction. The
    // lambda captures the fixture for its transport and so must not outlive it.
    ComparativeValuationClientFactory factory()
    {
        return [this](const QUrl& url) { return std::make_shared<Client>(m_transport, url); };
    }

    // Makes a new object on the same file at each call. Two models built this way share no object,
    // only the path, so the second one reads what the first one stored, as after a restart of the
    // program.
    std::shared_ptr<QSettings> settings()
    {
        return std::make_shared<QSettings>(m_settingsPath, QSettings::IniFormat);
    }

    // A laboratory on the loopback service, with this test's settings file.
    std::unique_ptr<ViewModel> laboratory()
    {
        // The settings path changes with each row, so a model made here starts with an empty saved
        // list unless the test has written to that path before.
        auto model = std::make_unique<ViewModel>(factory(), settings());
        // Without this address the model would turn to its default target, which
        // startsOnTheDocumentedForm shows to be the production origin; tests that need the fake
        // service must go through here or set the address themselves.
        model->setCustomBaseURLString(m_service.baseUrl());
        return model;
    }

private slots:
    // A failed check in initTestCase keeps the remaining slots from running, so a service that
    // cannot listen shows up as one failure rather than as a failure of each test that needs it.
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        // environmentChoosesTheTarget sets this variable and does not take it back. Left in place,
        // it would choose the target for models of later tests, and the default form would no
        // longer be the default.
        qunsetenv("YARVO_CONSOLE_API_BASE_URL");
        m_service.clearRoutes();
        m_service.clearRequests();
        // The folder has to be replaced before the path below is formed from it; in the other
        // order the settings would lie in a folder that has just been removed.
        m_folder = std::make_unique<QTemporaryDir>();
        m_settingsPath =
            m_folder->filePath(QStringLiteral("settings%1.ini").arg(++m_settingsFiles));
    }

    // ---- State, target and base URL

    void startsOnTheDocumentedForm()
    {
        // Built without laboratory(), which would set a custom address and so hide the default
        // target under test.
        ViewModel model(factory(), settings());
        QCOMPARE(model.serverTarget(), ServerTargetOption::cloud);
        QCOMPARE(model.customBaseURLString(), QString());
        QCOMPARE(model.activeBaseURL(), LiveConsoleQuantTransport::productionOrigin());
        QCOMPARE(model.inputMode(), QStringLiteral("hypothetical"));
        QCOMPARE(model.symbol(), QStringLiteral("SYNTH"));
        QCOMPARE(model.optionType(), QStringLiteral("put"));
        QCOMPARE(model.exerciseStyle(), QStringLiteral("american"));
        QCOMPARE(model.underlyingPrice(), 80.0);
        QCOMPARE(model.strike(), 100.0);
        QCOMPARE(model.horizonDays(), 365);
        QCOMPARE(model.volatilityPct(), 20.0);
        QCOMPARE(model.riskFreeRatePct(), 5.0);
        QCOMPARE(model.dividendTreatment(), QStringLiteral("continuous_yield"));
        // The form holds a valid cash row although it opens on a continuous yield. Switching the
        // treatment alone therefore gives a schedule that can be sent, which the notice tests rely
        // on.
        QCOMPARE(model.cashDividends().size(), 1);
        QCOMPARE(model.cashDividends().first().daysFromValuation, 90);
        QCOMPARE(model.cashDividends().first().amount, 3.0);
        QCOMPARE(model.crrSteps(), 400);
        QCOMPARE(model.fdSteps(), 400);
        QVERIFY(model.includeCounterfactualExercise() && model.includeConvergence() &&
                model.includeSensitivities() && model.includeSurface());
        QVERIFY(!model.includeHistoricalBsmV1());
        QCOMPARE(model.selectedPresetId(), QStringLiteral("hull_deep_itm_put_positive_carry"));
        QVERIFY(!model.currentResponse() && !model.capabilities() && !model.isLoading());
        // The opening form passes validation as it stands. Many tests call evaluate() on an
        // untouched form and count on the request being sent.
        QCOMPARE(model.validateInputs(), std::optional<QString>());
        QCOMPARE(ServerTargetOptions::rawValue(ServerTargetOption::cloud),
                 QStringLiteral("Yarvo Zedev (") + LiveConsoleQuantTransport::productionHost() +
                     u')');
        // The raw value of a target is its full label, and reading is exact: the label comes back
        // as its target, while a short form such as "local" gives nothing instead of a guess or a
        // default.
        QCOMPARE(ServerTargetOptions::fromRawValue(QStringLiteral("Local Server (127.0.0.1:8000)")),
                 std::optional(ServerTargetOption::local));
        QVERIFY(!ServerTargetOptions::fromRawValue(QStringLiteral("local")));
    }

    void environmentChoosesTheTarget_data()
    {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<ServerTargetOption>("target");
        QTest::addColumn<QString>("custom");
        QTest::newRow("loopback with port and path")
            << QByteArray("http://127.0.0.1:8123/lab") << ServerTargetOption::local
            << QStringLiteral("http://127.0.0.1:8123/lab");
        // The blanks around the address are removed before it becomes the custom text, so the
        // field shows the address alone.
        QTest::newRow("localhost")
            << QByteArray(" http://localhost:9000 ") << ServerTargetOption::local
            << QStringLiteral("http://localhost:9000");
        // An allowed host that is not loopback selects the cloud target and nothing more: the
        // custom text stays empty and the path "/base" is dropped, so requests go to the
        // production origin.
        QTest::newRow("allowed host that is not loopback")
            << (QByteArray("https://") + LiveConsoleQuantTransport::productionHost().toUtf8() +
                "/base")
            << ServerTargetOption::cloud << QString();
    }

    void environmentChoosesTheTarget()
    {
        QFETCH(QByteArray, environment);
        QFETCH(ServerTargetOption, target);
        QFETCH(QString, custom);
        // The variable has to be set before the model is constructed, since nothing after the
        // constructor hands the model this address. init() has removed the previous row's value,
        // so the rows do not depend on their order.
        qputenv("YARVO_CONSOLE_API_BASE_URL", environment);
        ViewModel model(factory(), settings());
        QCOMPARE(model.serverTarget(), target);
        QCOMPARE(model.customBaseURLString(), custom);
        if (target == ServerTargetOption::cloud)
            QCOMPARE(model.activeBaseURL(), LiveConsoleQuantTransport::productionOrigin());
        else
            QCOMPARE(model.activeBaseURL(), QUrl(custom));
    }

    void activeBaseURL_data()
    {
        QTest::addColumn<QString>("custom");
        QTest::addColumn<ServerTargetOption>("target");
        QTest::addColumn<QUrl>("expected");
        const QUrl local(QStringLiteral("http://127.0.0.1:8000"));
        // A custom text that is blank or cannot be used leaves the chosen target in force without
        // a word. An https address on a foreign host is another matter:
        // refusedCustomEndpointIsAnErrorNotAnotherService expects an error there.
        QTest::newRow("blank uses the target")
            << QStringLiteral("   ") << ServerTargetOption::local << local;
        // The target is the cloud here, so the expected address can have come from the custom text
        // alone. The path is kept, while the blanks and the line break around it are not.
        QTest::newRow("loopback between blanks")
            << QStringLiteral("  http://127.0.0.1:9001/x \n") << ServerTargetOption::cloud
            << QUrl(QStringLiteral("http://127.0.0.1:9001/x"));
        QTest::newRow("another scheme")
            << QStringLiteral("ftp://127.0.0.1:21") << ServerTargetOption::local << local;
        // Typed without its scheme, a loopback address is not completed to http; the target
        // decides. The row uses the cloud target so that the two outcomes cannot be confused.
        QTest::newRow("host and port without a scheme")
            << QStringLiteral("127.0.0.1:8000") << ServerTargetOption::cloud
            << LiveConsoleQuantTransport::productionOrigin();
        // The scheme has to be written in small letters. The port 9001 differs from the local
        // target's 8000, so the result shows which of the two addresses was used.
        QTest::newRow("scheme in capitals")
            << QStringLiteral("HTTP://127.0.0.1:9001") << ServerTargetOption::local << local;
    }

    void activeBaseURL()
    {
        QFETCH(QString, custom);
        QFETCH(ServerTargetOption, target);
        QFETCH(QUrl, expected);
        ViewModel model(factory(), settings());
        // The target is set as well as the custom text in every row, because the expected address
        // is a contest between the two: a usable text wins over the target, and otherwise the
        // target's own address is the answer.
        model.setServerTarget(target);
        model.setCustomBaseURLString(custom);
        QCOMPARE(model.activeBaseURL(), expected);
    }

    // ---- Validation and the request

    void validation_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("expected"); // empty: passes

        const QString symbol = QStringLiteral("Symbol must be 1 to 16 characters.");
        const QString spot =
            QStringLiteral("Hypothetical underlying price must be greater than zero.");
        const QString strike = QStringLiteral("Strike price must be greater than zero.");
        const QString horizon = QStringLiteral("Horizon must be between 1 and 730 calendar days.");
        const QString vol = QStringLiteral("Volatility must be between 0.01% and 300%.");
        const QString rate = QStringLiteral("Risk-free rate must be between -5% and 30%.");
        const QString yield =
            QStringLiteral("Continuous dividend yield must be between 0% and 30%.");
        const QString noRows =
            QStringLiteral("Add at least one cash dividend or switch to continuous yield.");
        // The upper bound named in this text is the horizon. The rows that expect it leave the
        // horizon at the 365 days of the opening form.
        const QString exDays =
            QStringLiteral("Cash dividend ex-days must fall strictly inside (0, 365) days.");
        const QString amount = QStringLiteral("Cash dividend amount must be strictly positive.");
        const QString unique = QStringLiteral("Cash dividend ex-dates must be unique.");
        const auto cash = cashSchedule;

        QTest::newRow("sixteen characters")
            << Edit([](ViewModel& m) { m.setSymbol(QString(16, u'A')); }) << QString();
        QTest::newRow("seventeen characters")
            << Edit([](ViewModel& m) { m.setSymbol(QString(17, u'A')); }) << symbol;
        // The symbol is trimmed before its length is taken, so three blank characters count as
        // none.
        QTest::newRow("blanks only")
            << Edit([](ViewModel& m) { m.setSymbol(QStringLiteral(" \n ")); }) << symbol;
        // A flag is two regional indicators, and each of those takes two UTF-16 units: sixteen
        // flags are 32 code points and 64 units. That they pass shows the limit counts characters
        // as a reader sees them, not QString::size().
        QTest::newRow("sixteen flags of two code points each") << Edit([](ViewModel& m) {
            m.setSymbol(QString::fromUtf8("\U0001F1FA\U0001F1F8").repeated(16));
        }) << QString();
        QTest::newRow("spot zero, hypothetical")
            << Edit([](ViewModel& m) { m.setUnderlyingPrice(0); }) << spot;
        // The spot rule holds for hypothetical input alone. With an authorized quote the request
        // carries no underlying price, as requestFollowsTheForm shows, so a zero left in the field
        // does no harm.
        QTest::newRow("spot zero, authorized quote") << Edit([](ViewModel& m) {
            m.setUnderlyingPrice(0);
            m.setInputMode(QStringLiteral("authorized_quote"));
        }) << QString();
        QTest::newRow("spot not a number")
            << Edit([](ViewModel& m) { m.setUnderlyingPrice(notANumber); }) << spot;
        QTest::newRow("strike zero") << Edit([](ViewModel& m) { m.setStrike(0); }) << strike;
        QTest::newRow("strike infinite")
            << Edit([](ViewModel& m) { m.setStrike(infinity); }) << strike;
        // Both ends of the horizon are tested from either side where it matters: 730 passes and
        // 731 does not, while 0 is refused at the lower end.
        QTest::newRow("horizon 730")
            << Edit([](ViewModel& m) { m.setHorizonDays(730); }) << QString();
        QTest::newRow("horizon 731")
            << Edit([](ViewModel& m) { m.setHorizonDays(731); }) << horizon;
        QTest::newRow("horizon 0") << Edit([](ViewModel& m) { m.setHorizonDays(0); }) << horizon;
        // The limits belong to the range: 0.01 and 300 pass, 0.009 is refused. An exclusive
        // comparison would fail the first two rows.
        QTest::newRow("volatility 0.01")
            << Edit([](ViewModel& m) { m.setVolatilityPct(0.01); }) << QString();
        QTest::newRow("volatility 300")
            << Edit([](ViewModel& m) { m.setVolatilityPct(300); }) << QString();
        QTest::newRow("volatility 0.009")
            << Edit([](ViewModel& m) { m.setVolatilityPct(0.009); }) << vol;
        QTest::newRow("volatility not a number")
            << Edit([](ViewModel& m) { m.setVolatilityPct(notANumber); }) << vol;
        // Negative rates are legal down to -5 inclusive, so this entry must not be checked with a
        // plain "greater than zero" like the strike.
        QTest::newRow("rate -5") << Edit([](ViewModel& m) { m.setRiskFreeRatePct(-5); })
                                 << QString();
        QTest::newRow("rate 30") << Edit([](ViewModel& m) { m.setRiskFreeRatePct(30); })
                                 << QString();
        QTest::newRow("rate 30.5")
            << Edit([](ViewModel& m) { m.setRiskFreeRatePct(30.5); }) << rate;
        QTest::newRow("rate not a number")
            << Edit([](ViewModel& m) { m.setRiskFreeRatePct(notANumber); }) << rate;
        QTest::newRow("yield 30") << Edit([](ViewModel& m) { m.setContinuousYieldPct(30); })
                                  << QString();
        // The row at day 0 with amount -1 breaks two of the schedule's rules, yet the yield is
        // what gets refused: under a continuous yield the cash rows are not looked at. The row
        // after next but one shows the converse, a schedule that ignores a yield of 50.
        QTest::newRow("yield 31 with bad cash rows beside it") << Edit([](ViewModel& m) {
            m.setContinuousYieldPct(31);
            m.setCashDividends({{QUuid::createUuid(), 0, -1}});
        }) << yield;
        QTest::newRow("yield not a number")
            << Edit([](ViewModel& m) { m.setContinuousYieldPct(notANumber); }) << yield;
        // The yield of 50 lies above the limit of 30 but belongs to the treatment not in use. The
        // schedule's edit runs last here, since it is what switches the treatment.
        QTest::newRow("cash schedule ignores a yield of 50") << Edit([cash](ViewModel& m) {
            m.setContinuousYieldPct(50);
            cash({{90, 2}})(m);
        }) << QString();
        QTest::newRow("cash schedule without rows") << cash({}) << noRows;
        // A treatment text the form does not know takes the path of the cash schedule, so the
        // empty list is refused. A check against the text "cash_schedule" would let this case
        // through unchecked.
        QTest::newRow("another treatment text is a cash schedule") << Edit([](ViewModel& m) {
            m.setDividendTreatment(QStringLiteral("discrete"));
            m.setCashDividends({});
        }) << noRows;
        // Both ends are excluded: day 365 coincides with the horizon and day 0 with the valuation,
        // and both are refused, while 364 is the last day that passes.
        QTest::newRow("row at day 365") << cash({{365, 1}}) << exDays;
        QTest::newRow("row at day 0") << cash({{0, 1}}) << exDays;
        QTest::newRow("row at day 364") << cash({{364, 1}}) << QString();
        // This row and the next put the zero amount on either side of a repeated day. In the
        // second of them the same entry, {90, 0}, is at fault twice, and the amount is what gets
        // reported; the uniqueness rule must not come first.
        QTest::newRow("amount zero, then the same day") << cash({{90, 0}, {90, 2}}) << amount;
        QTest::newRow("the same day, then amount zero") << cash({{90, 2}, {90, 0}}) << amount;
        // The equal days are not neighbours, 90, 120, 90, so comparing each row with the one
        // before it, in the form's order, would miss them.
        QTest::newRow("duplicated day") << cash({{90, 2}, {120, 1}, {90, 1}}) << unique;
        QTest::newRow("amount not a number") << cash({{90, notANumber}}) << amount;
    }

    void validation()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, expected);
        ViewModel model(factory(), settings());
        edit(model);
        QCOMPARE(model.validateInputs().value_or(QString()), expected);
        // The time is of no account here. What matters is that buildRequest() applies the same
        // check as validateInputs(), so a caller that skips the check still gets a refusal and no
        // payload.
        const auto built = model.buildRequest(QDateTime::currentDateTimeUtc());
        if (expected.isEmpty()) {
            QVERIFY(std::holds_alternative<ComparativeValuationHttpRequestPayload>(built));
        } else {
            // The console's own refusal, in its own words: no HTTP status, no error code.
            QCOMPARE(std::get<ComparativeFormRefusal>(built).message, expected);
            // Equality covers the rule and the row at fault as well as the text, so the two ways
            // of asking cannot name different entries.
            QCOMPARE(model.checkInputs(), std::optional(std::get<ComparativeFormRefusal>(built)));
        }
    }

    // Each rule names the entry it concerns, and the row of a cash dividend at fault, so that the
    // screen can say it beside that entry.
    void refusalsNameTheirEntry_data()
    {
        QTest::addColumn<Edit>("edit");
        // The rule is stored as an int, which QtTest can carry without a further metatype and
        // prints in its failure message.
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("row"); // the cash row at fault, or -1
        using Rule = ComparativeFormRule;
        const auto cash = cashSchedule;
        QTest::newRow("symbol") << Edit([](ViewModel& m) { m.setSymbol(QString()); })
                                << int(Rule::symbolLength) << -1;
        QTest::newRow("spot") << Edit([](ViewModel& m) { m.setUnderlyingPrice(-1); })
                              << int(Rule::spotPositive) << -1;
        QTest::newRow("strike") << Edit([](ViewModel& m) { m.setStrike(0); })
                                << int(Rule::strikePositive) << -1;
        QTest::newRow("horizon") << Edit([](ViewModel& m) { m.setHorizonDays(0); })
                                 << int(Rule::horizonRange) << -1;
        QTest::newRow("volatility") << Edit([](ViewModel& m) { m.setVolatilityPct(0); })
                                    << int(Rule::volatilityRange) << -1;
        QTest::newRow("rate") << Edit([](ViewModel& m) { m.setRiskFreeRatePct(31); })
                              << int(Rule::rateRange) << -1;
        QTest::newRow("yield") << Edit([](ViewModel& m) { m.setContinuousYieldPct(-1); })
                               << int(Rule::yieldRange) << -1;
        QTest::newRow("empty schedule") << cash({}) << int(Rule::cashScheduleEmpty) << -1;
        // The first row is valid and the second lies past the horizon of 365, so index 1 shows
        // that the faulty row is named and not just the first one.
        QTest::newRow("second row's day past the horizon")
            << cash({{90, 1}, {400, 1}}) << int(Rule::cashDayInsideHorizon) << 1;
        QTest::newRow("first row's amount")
            << cash({{90, 0}, {120, 1}}) << int(Rule::cashAmountPositive) << 0;
        // Of two rows with the same day the later one is at fault: with days 90, 120, 90 that is
        // index 2, and the first 90 stands.
        QTest::newRow("third row repeats a day")
            << cash({{90, 1}, {120, 1}, {90, 2}}) << int(Rule::cashDayUnique) << 2;
    }

    void refusalsNameTheirEntry()
    {
        QFETCH(Edit, edit);
        QFETCH(int, rule);
        QFETCH(int, row);
        ViewModel model(factory(), settings());
        edit(model);
        const std::optional<ComparativeFormRefusal> refusal = model.checkInputs();
        // Ends the test here when nothing was refused; the lines below dereference the optional.
        QVERIFY(refusal);
        QCOMPARE(int(refusal->rule), rule);
        // Rules that concern no cash row leave a null id, which is what a default QUuid is. For
        // the others the index from the table is turned into the id the model holds.
        QCOMPARE(refusal->cashRow, row < 0 ? QUuid() : model.cashDividends().at(row).id);
    }

    void requestFollowsTheForm()
    {
        ViewModel model(factory(), settings());
        // Trimmed and put in capitals on its way into the request, where it is expected as "SPY".
        model.setSymbol(QStringLiteral("  spy \n"));
        model.setOptionType(QStringLiteral("call"));
        model.setVolatilityPct(18.5);
        model.setRiskFreeRatePct(4.25);
        model.setDividendTreatment(QStringLiteral("cash_schedule"));
        const QUuid late = QUuid::createUuid();
        // The later dividend is entered first on purpose: the request must list the rows by date,
        // while the form keeps the order in which the user entered them.
        model.setCashDividends({{late, 200, 1.5}, {QUuid::createUuid(), 90, 0.75}});
        model.setFdSteps(250);
        model.setIncludeHistoricalBsmV1(true);
        // The 750 ms are there to be dropped. The valuation time and the dividend dates below are
        // expected in whole seconds, 21:00:05.
        const QDateTime valuation(QDate(2026, 11, 16), QTime(21, 0, 5, 750), Qt::UTC);

        // std::get throws when the variant holds a refusal, so a form that no longer validates
        // cannot slip through as an empty payload.
        const auto payload =
            std::get<ComparativeValuationHttpRequestPayload>(model.buildRequest(valuation));
        const QDateTime whole(QDate(2026, 11, 16), QTime(21, 0, 5), Qt::UTC);
        QCOMPARE(payload.schemaVersion, QStringLiteral("1.0"));
        QCOMPARE(payload.symbol, QStringLiteral("SPY"));
        QCOMPARE(payload.valuationTimestamp, std::optional(whole));
        QCOMPARE(payload.horizonDays, std::optional(365));
        QCOMPARE(payload.underlyingPrice, std::optional(80.0));
        QCOMPARE(payload.volatility, 0.185);
        QCOMPARE(payload.riskFreeRate, 0.0425);
        // The form has one number of steps for the finite difference mesh, and it fills the time
        // and the space direction alike.
        QCOMPARE(payload.fdTimeSteps, 250);
        QCOMPARE(payload.fdSpaceSteps, 250);
        QVERIFY(payload.includeHistoricalBsmV1);
        QCOMPARE(payload.dividends.treatment, QStringLiteral("cash_schedule"));
        QVERIFY(!payload.dividends.continuousYield);
        QCOMPARE(payload.dividends.source,
                 std::optional(QStringLiteral("Console user-supplied cash dividend schedule")));
        QCOMPARE(payload.dividends.asOf, std::optional(whole));
        // An ex-date is the valuation time plus whole days of 86400 seconds, not midnight of that
        // day: from 2026-11-16 21:00:05 UTC, 90 days lead to 2027-02-14 21:00:05 and 200 days to
        // 2027-06-04 at the same time.
        QCOMPARE(payload.dividends.cashDividends,
                 (QList<CashDividendDTO>{{whole.addSecs(90 * 86400), 0.75},
                                         {whole.addSecs(200 * 86400), 1.5}}));
        QCOMPARE(model.cashDividends().first().id, late); // the form keeps its own order

        // The same model is switched over, so its cash rows and its spot of 80 are still in the
        // form. Neither may reach this second payload: a quote leaves the price out, and a yield
        // sends an empty list of dividends.
        model.setInputMode(QStringLiteral("authorized_quote"));
        model.setDividendTreatment(QStringLiteral("continuous_yield"));
        model.setContinuousYieldPct(1.5);
        const auto quote =
            std::get<ComparativeValuationHttpRequestPayload>(model.buildRequest(valuation));
        QVERIFY(!quote.underlyingPrice);
        QCOMPARE(quote.dividends.treatment, QStringLiteral("continuous_yield"));
        QCOMPARE(quote.dividends.continuousYield, std::optional(0.015));
        QVERIFY(quote.dividends.cashDividends.isEmpty());
        QCOMPARE(quote.dividends.source,
                 std::optional(QStringLiteral("Console user-supplied continuous yield")));
    }

    void addingAndRemovingRows_data()
    {
        QTest::addColumn<int>("horizon");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QList<int>>("added");
        // A new row falls 30 days after the largest day so far: 90 leads to 120, and that row in
        // turn to 150.
        QTest::newRow("default form") << 365 << QList<int>{90} << QList<int>{120, 150};
        // With no row to follow, the new one starts at day 60.
        QTest::newRow("empty list") << 365 << QList<int>{} << QList<int>{60};
        // 90 + 30 would be 120, past the horizon of 100, so the day is held at 99, the last one
        // strictly inside.
        QTest::newRow("horizon 100 after day 90") << 100 << QList<int>{90} << QList<int>{99};
        // No whole day lies strictly between 0 and 1. The row still gets day 1, so the lower bound
        // wins over the cap of horizon minus one, which would be 0.
        QTest::newRow("horizon 1") << 1 << QList<int>{} << QList<int>{1};
        // Adding 30 to INT_MAX - 5 overflows an int, which is undefined behaviour in C++. The
        // expected 364 requires the cap to be applied without forming that sum as an int.
        QTest::newRow("after the largest day") << 365 << QList<int>{INT_MAX - 5} << QList<int>{364};
    }

    void addingAndRemovingRows()
    {
        QFETCH(int, horizon);
        QFETCH(QList<int>, rows);
        QFETCH(QList<int>, added);
        ViewModel model(factory(), settings());
        model.setHorizonDays(horizon);
        QList<CashDividendDraft> drafts;
        for (int day : rows)
            drafts.append({QUuid::createUuid(), day, 2.0});
        model.setCashDividends(drafts);
        for (int expected : added) {
            model.addCashDividendRow();
            // New rows go to the end of the list, so last() is the row just added, and the next
            // round of the loop builds on it.
            QCOMPARE(model.cashDividends().last().daysFromValuation, expected);
            QCOMPARE(model.cashDividends().last().amount, 1.0);
        }
        // Removing takes exactly the row with that id, even beside identical rows.
        model.setCashDividends({{QUuid::createUuid(), 30, 1}, {QUuid::createUuid(), 30, 1}});
        const QUuid second = model.cashDividends().last().id;
        const QUuid first = model.cashDividends().first().id;
        model.removeCashDividendRow(second);
        QCOMPARE(model.cashDividends().size(), 1);
        QCOMPARE(model.cashDividends().first().id, first);
        // An id the form does not hold removes nothing; in particular it must not fall back to the
        // last row or to a row with equal values.
        model.removeCashDividendRow(QUuid::createUuid());
        QCOMPARE(model.cashDividends().size(), 1);
    }

    // ---- Operations against the service

    void evaluateShowsTheReply()
    {
        m_service.route("POST", Client::valuationPath, responseReply(exhibit()));
        auto model = laboratory();
        model->setClock(
            [] { return QDateTime(QDate(2026, 11, 16), QTime(21, 0, 0, 750), Qt::UTC); });
        // Two signals are expected for one run, busy on and busy off. A third would mean that the
        // state flickered on the way.
        QSignalSpy loading(model.get(), &ViewModel::isLoadingChanged);
        // Sets the offline label by hand, so that the check below proves the live reply took it
        // away and not merely that it was unset to begin with.
        model->setIsOfflineReferenceExhibit(true);
        await(model->evaluate());
        QCOMPARE(loading.count(), 2);
        QVERIFY(!model->isLoading());
        QVERIFY(model->currentResponse());
        QVERIFY(!model->isOfflineReferenceExhibit());
        // The time in this text comes with the reply and is not measured by the console; otherwise
        // the expected text could not be fixed.
        QCOMPARE(model->statusMessage(),
                 std::optional(QStringLiteral("Evaluated SYNTH in 1352.1 ms")));
        QVERIFY(!model->errorMessage());
        // Read from the body that was sent: the clock's 750 ms are gone and the time carries the Z
        // of UTC.
        const QJsonObject body = m_service.requests().first().jsonBody();
        QCOMPARE(body.value(QStringLiteral("valuation_timestamp")).toString(),
                 QStringLiteral("2026-11-16T21:00:00Z"));
    }

    void validationFailureSendsNothingAndKeepsTheDisplay()
    {
        m_service.route("POST", Client::replayPath, replayReply(true, true, 0));
        auto model = laboratory();
        // A display and a replay verdict are set up first, since the test tells apart what a
        // refused run clears, the verdict, from what it keeps, the response and its status line.
        model->loadOfflineReferenceExhibit();
        await(model->replayCurrentArtifact());
        QVERIFY(model->lastReplay());
        const auto status = model->statusMessage();
        model->setStrike(0);
        // Forgets the replay request made during the set-up; the last check asks whether the
        // refused run sent something.
        m_service.clearRequests();
        // The spy starts after the replay, whose own busy signals would otherwise be counted. Zero
        // shows that the form is checked before the model turns busy.
        QSignalSpy loading(model.get(), &ViewModel::isLoadingChanged);
        QSignalSpy refused(model.get(), &ViewModel::runRefused);
        await(model->evaluate());
        // The console's own refusal, said beside the strike: no error of a service's.
        QCOMPARE(model->formRefusal(),
                 std::optional(ComparativeFormRefusal{
                     ComparativeFormRule::strikePositive, QUuid(),
                     QStringLiteral("Strike price must be greater than zero.")}));
        QVERIFY(!model->displayedError());
        QCOMPARE(refused.count(), 1);
        QVERIFY(!model->lastReplay());
        QVERIFY(model->currentResponse());
        QCOMPARE(model->statusMessage(), status);
        QCOMPARE(loading.count(), 0);
        QVERIFY(m_service.requests().isEmpty());
    }

    // The form's refusal holds while the form earns it and goes with the edit that mends it; an
    // error of the service's is not the form's to take back.
    void refusalGoesWithTheEditThatMendsIt()
    {
        auto model = laboratory();
        QSignalSpy refused(model.get(), &ViewModel::runRefused);
        model->setStrike(0);
        await(model->evaluate());
        QCOMPARE(model->formRefusal()->rule, ComparativeFormRule::strikePositive);
        // An edit makes the form check itself again. The first fault found is still the strike's,
        // so the refusal on display stays as it is.
        model->setVolatilityPct(31); // still refused, for the same reason
        QVERIFY(model->formRefusal());
        await(model->evaluate()); // refused again: the screen is told again
        QCOMPARE(refused.count(), 2);
        QCOMPARE(model->formRefusal()->rule, ComparativeFormRule::strikePositive);
        model->setStrike(100);
        QCOMPARE(model->formRefusal(), std::nullopt);
        model->setVolatilityPct(20);

        // Days 0 and 800 break the same rule from opposite sides. A refusal is kept when the check
        // still answers with its rule, even though the value at fault is another one.
        model->setHorizonDays(0);
        await(model->evaluate());
        model->setHorizonDays(800);
        QCOMPARE(model->formRefusal()->rule, ComparativeFormRule::horizonRange);
        // The strike is checked before the horizon, so the check now answers with a different
        // rule. The horizon's refusal is dropped rather than exchanged for the strike's, which the
        // user has not yet been refused for by a run.
        model->setStrike(0); // another value at fault first: the form says so on a run
        QCOMPARE(model->formRefusal(), std::nullopt);
        model->setStrike(100);
        model->setHorizonDays(0);
        await(model->evaluate());
        model->loadOfflineReferenceExhibit(); // a new scenario: the refusal was the old one's
        QCOMPARE(model->formRefusal(), std::nullopt);
        QVERIFY(!model->displayedError());

        m_service.route("POST", Client::valuationPath,
                        Reply::json(503, QJsonObject{{QStringLiteral("error"),
                                                      QStringLiteral("maintenance")}}));
        // The horizon was last set to 0; a valid one is needed for this run to get past the form
        // and reach the service's 503.
        model->setHorizonDays(30);
        await(model->evaluate());
        // Changing the strike would take back a refusal of the form's. The service's message must
        // outlast the edit, because no entry of the form caused it.
        model->setStrike(101);
        QCOMPARE(model->errorMessage(),
                 std::optional(QStringLiteral("Server returned HTTP 503: maintenance")));
    }

    void serviceErrorKeepsThePreviousValuation()
    {
        m_service.route("POST", Client::valuationPath,
                        Reply::json(503, QJsonObject{{QStringLiteral("error"),
                                                      QStringLiteral("maintenance")}}));
        auto model = laboratory();
        // Puts a valuation and its status line on display, so that the failed run has something it
        // could wrongly clear. The label is checked too: a failure must not make the exhibit pass
        // for a live result.
        model->loadOfflineReferenceExhibit();
        const auto status = model->statusMessage();
        await(model->evaluate());
        QCOMPARE(model->errorMessage(),
                 std::optional(QStringLiteral("Server returned HTTP 503: maintenance")));
        QVERIFY(model->currentResponse());
        QVERIFY(model->isOfflineReferenceExhibit());
        QCOMPARE(model->statusMessage(), status);
        QVERIFY(!model->isLoading());
    }

    void refusedCustomEndpointIsAnErrorNotAnotherService()
    {
        auto model = laboratory();
        // A well-formed https address, but its host is neither loopback nor the production host.
        // The run ends in an error instead of going to the selected target, where the user would
        // take the figures for those of the server they typed.
        model->setCustomBaseURLString(QStringLiteral("https://example.com/api"));
        await(model->evaluate());
        QCOMPARE(model->errorMessage(),
                 std::optional(QStringLiteral("Invalid Comparative Valuation server URL.")));
        // The catalogue keeps its error in a property of its own, apart from the run's, and is
        // refused for the same reason.
        await(model->loadCapabilities());
        QCOMPARE(model->capabilitiesError(),
                 std::optional(QStringLiteral("Invalid Comparative Valuation server URL.")));
        QVERIFY(m_service.requests().isEmpty());
    }

    // The offline exhibit shown because the catalogue failed says so, with the failure one
    // click away rather than as an error over it.
    void aFailedCatalogueBecomesTheExhibitsNotice_data()
    {
        QTest::addColumn<QString>("baseURL"); // empty: the loopback service
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("detail");
        using ComparativeFixtures::offlineExhibitNotice;
        // Nothing is expected to listen on port 1, so the connection itself fails. The notice then
        // speaks of a service that cannot be reached, while a service that does answer, with a 500
        // in the next row, is called not available.
        QTest::newRow("nothing listens")
            << "http://127.0.0.1:1" << offlineExhibitNotice("cannot be reached")
            << "Network request failed: ";
        QTest::newRow("the service answers 500")
            << QString() << offlineExhibitNotice("is not available")
            << "Server returned HTTP 500: down";
    }

    void aFailedCatalogueBecomesTheExhibitsNotice()
    {
        QFETCH(QString, baseURL);
        QFETCH(QString, notice);
        QFETCH(QString, detail);
        m_service.route("GET", Client::capabilitiesPath, Reply::text(500, "down"));
        auto model = laboratory();
        if (!baseURL.isEmpty())
            model->setCustomBaseURLString(baseURL);
        await(model->loadCapabilities());
        // Compared by its beginning, because what follows "Network request failed: " is worded by
        // the network layer and can differ between platforms.
        QVERIFY2(model->errorMessage().value_or(QString()).startsWith(detail),
                 qPrintable(model->errorMessage().value_or(QString())));
        // Safe to dereference after the check above, which an empty message would have failed. The
        // complete text is kept, since it must turn up unchanged as the notice's detail.
        const QString failure = *model->errorMessage();
        QSignalSpy details(model.get(), &ViewModel::statusDetailChanged);

        // Loading the exhibit moves the failure: it leaves the error line and becomes the detail
        // behind the status text, with a single signal for the change.
        model->loadOfflineReferenceExhibit();
        QVERIFY(model->isOfflineReferenceExhibit());
        QVERIFY(!model->displayedError());
        QCOMPARE(model->statusMessage(), std::optional(notice));
        QCOMPARE(model->statusDetail(), std::optional(failure));
        QCOMPARE(details.count(), 1);

        // The next status text ends the notice and its detail; the failure does not come back
        // as an error.
        model->saveCurrentArtifact();
        QVERIFY(!model->statusDetail());
        QVERIFY(!model->displayedError());

        // Shown again while the service works: the plain exhibit status.
        m_service.route("GET", Client::capabilitiesPath,
                        Reply::text(200, ComparativeFixtures::capabilitiesBytes()));
        // The first row had pointed the model at a port where nothing listens, so the address has
        // to go back to the fake service before the catalogue can load.
        model->setCustomBaseURLString(m_service.baseUrl());
        await(model->loadCapabilities());
        model->loadOfflineReferenceExhibit();
        QCOMPARE(model->statusMessage(),
                 std::optional(QStringLiteral(
                     "Loaded offline Python reference exhibit (not a live server request).")));
        QVERIFY(!model->statusDetail());
    }

    void aCatalogueErrorStaysUntilDismissedOrReloaded()
    {
        m_service.route("GET", Client::capabilitiesPath, Reply::text(500, "down"));
        auto model = laboratory();
        // The exhibit is loaded before the catalogue fails, the reverse of the test above. The
        // failure therefore stays an error and is not turned into the exhibit's notice.
        model->loadOfflineReferenceExhibit();
        await(model->loadCapabilities());
        // The catalogue's failure is held apart from the operation's error, so with the latter
        // cleared it is still what the error line shows.
        model->setErrorMessage(std::nullopt); // a later step clears the operation's error
        QCOMPARE(model->displayedError(),
                 std::optional(QStringLiteral("Server returned HTTP 500: down")));
        QVERIFY(!model->capabilities());

        m_service.route("GET", Client::capabilitiesPath,
                        Reply::text(200, ComparativeFixtures::capabilitiesBytes()));
        await(model->loadCapabilities());
        QVERIFY(model->capabilities());
        QCOMPARE(model->capabilities()->presets.size(), 3);
        QVERIFY(!model->displayedError());

        // A failed reload keeps the catalogue it had.
        m_service.route("GET", Client::capabilitiesPath, Reply::text(502, "gateway"));
        await(model->loadCapabilities());
        QVERIFY(model->capabilities());
        // A failed load is held twice, as the operation's error and as the catalogue's own. One
        // dismissal takes one of them, so the same text is still shown after the first and gone
        // after the second.
        model->dismissDisplayedError();
        QCOMPARE(model->displayedError(),
                 std::optional(QStringLiteral("Server returned HTTP 502: gateway")));
        model->dismissDisplayedError();
        QVERIFY(!model->displayedError());
    }

    void applyingPresets_data()
    {
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<double>("yieldPct");
        QTest::addColumn<QList<int>>("rowDays");
        // This preset brings no cash dividends, so the form's own row at day 90 is left standing
        // and the user finds it again on switching the treatment.
        QTest::newRow("yield of zero, rows kept")
            << "hull_deep_itm_put_positive_carry" << 0.0 << QList<int>{90};
        // A preset without a yield sets the field to 0 rather than leaving the 7 the test has put
        // there.
        QTest::newRow("no yield, two cash dividends")
            << "hull_call_two_cash_dividends" << 0.0 << QList<int>{61, 152};
        QTest::newRow("yield of 0.01") << "european_index_put_with_yield" << 1.0 << QList<int>{90};
    }

    void applyingPresets()
    {
        QFETCH(QString, presetId);
        QFETCH(double, yieldPct);
        QFETCH(QList<int>, rowDays);
        ViewModel model(factory(), settings());
        // The values set here differ from both the opening form and the presets. The yield and the
        // input mode must be replaced by the preset, and the 123 lattice steps must survive it.
        model.setContinuousYieldPct(7);
        model.setCrrSteps(123);
        model.setInputMode(QStringLiteral("authorized_quote"));
        const ComparativePresetDTO chosen = preset(presetId);
        QVERIFY(!chosen.presetId.isEmpty());
        model.setErrorMessage(QStringLiteral("old"));
        m_service.clearRequests();
        model.applyPreset(chosen);
        QCOMPARE(model.selectedPresetId(), presetId);
        QCOMPARE(model.inputMode(), QStringLiteral("hypothetical"));
        QCOMPARE(model.symbol(), chosen.symbol);
        QCOMPARE(model.underlyingPrice(), chosen.underlyingPrice);
        QCOMPARE(model.horizonDays(), chosen.horizonDays);
        // QCOMPARE accepts doubles that differ by a tiny relative amount, so plain multiplication
        // will do here. The exact digits are the business of presetFractionsReadAsTypedPercents.
        QCOMPARE(model.volatilityPct(), chosen.volatility * 100);
        QCOMPARE(model.dividendTreatment(), chosen.dividendTreatment);
        QCOMPARE(model.continuousYieldPct(), yieldPct);
        QList<int> days;
        for (const CashDividendDraft& row : model.cashDividends())
            days.append(row.daysFromValuation);
        QCOMPARE(days, rowDays);
        QCOMPARE(model.crrSteps(), 123); // steps, flags and target are not the preset's
        QCOMPARE(model.statusMessage(),
                 std::optional(QStringLiteral("Loaded preset: ") + chosen.title));
        QVERIFY(!model.errorMessage());
        QVERIFY(m_service.requests().isEmpty());
    }

    void replayVerdicts_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("status");
        // The `reproduced` flag chooses between the two sentences; the digest's flag is merely
        // reported within the first. A replay may thus be verified although the digests differ.
        QTest::newRow("reproduced, digests match")
            << replayReply(true, true, 0) << "Deterministic replay verified (SHA-256 match = true)";
        QTest::newRow("reproduced, digests differ")
            << replayReply(true, false, 0)
            << "Deterministic replay verified (SHA-256 match = false)";
        // The difference is written with a decimal place even for zero, "0.0", and with an
        // exponent of two digits when it is small, "1.5e-07".
        QTest::newRow("not reproduced, no price difference")
            << replayReply(false, false, 0) << "Replay mismatch detected (max price diff 0.0)";
        QTest::newRow("not reproduced, small difference")
            << replayReply(false, false, 1.5e-7)
            << "Replay mismatch detected (max price diff 1.5e-07)";
    }

    void replayVerdicts()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, status);
        m_service.route("POST", Client::replayPath, reply);
        auto model = laboratory();
        await(model->replayCurrentArtifact()); // nothing on display: nothing sent
        QVERIFY(m_service.requests().isEmpty());
        model->loadOfflineReferenceExhibit();
        // Kept for the comparison at the end. The reply carries an artifact of its own, and taking
        // that one over would replace what the user had replayed.
        const auto shown = model->currentResponse();
        await(model->replayCurrentArtifact());
        QCOMPARE(model->statusMessage(), std::optional(status));
        QVERIFY(model->lastReplay());
        QCOMPARE(model->currentResponse(), shown); // the replayed artifact is not put on display
    }

    void aRequestThatGetsNoAnswerNamesItsCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("failure");
        QTest::newRow("valuation timed out")
            << "Run Valuation"
            << "Run Valuation got no answer: the request timed out.";
        QTest::newRow("replay timed out")
            << "Replay & Verify"
            << "Replay & Verify got no answer: the request timed out.";
    }

    // A timeout says which command it ended, in the words every laboratory uses.
    void aRequestThatGetsNoAnswerNamesItsCommand()
    {
        QFETCH(QString, command);
        QFETCH(QString, failure);
        // Both replies take 2 s and both limits below are 100 ms, so the time runs out long before
        // an answer can arrive, with ample margin on a slow machine.
        m_service.route("POST", Client::valuationPath, delayed(responseReply(exhibit()), 2s));
        m_service.route("POST", Client::replayPath, delayed(replayReply(true, true, 0), 2s));
        ComparativeValuationTimeouts impatient;
        impatient.valuation = 100ms;
        impatient.replay = 100ms;
        // Builds its own model because laboratory() makes clients with the default timeouts. The
        // factory is the one place where a client's limits can be given.
        auto model = std::make_unique<ViewModel>(
            [this, impatient](const QUrl& url) {
                return std::make_shared<Client>(m_transport, url, AuthHeaderProvider(), impatient);
            },
            settings());
        model->setCustomBaseURLString(m_service.baseUrl());
        model->loadOfflineReferenceExhibit();
        await(command == u"Run Valuation" ? model->evaluate() : model->replayCurrentArtifact());
        QCOMPARE(model->errorMessage(), std::optional(failure));
        QVERIFY(model->isOfflineReferenceExhibit()); // what was on screen stays
    }

    // ---- Figures that landed after the form changed

    // A valuation the user sent lands after they changed the form: it shows, and says where its
    // figures are shown which inputs it was valued for, until the figures are the form's again.
    // Only what moves the figures counts; a study switched on or off does not.
    void aValuationLandingAfterAnEditSaysWhatItWasValuedFor_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("notice"); // empty: none

        const QString synth = QStringLiteral("SYNTH 100 PUT");
        // Each row edits the opening form while the valuation is held. In the expected text the
        // value the figures were made with comes first and the form's present one second.
        QTest::newRow("strike") << Edit([](ViewModel& m) {
            m.setStrike(110);
        }) << figuresNotice(synth, QStringLiteral("strike $100, not the form's $110"));
        QTest::newRow("spot") << Edit([](ViewModel& m) {
            m.setUnderlyingPrice(85.25);
        }) << figuresNotice(synth, QStringLiteral("spot $80, not the form's $85.25"));
        QTest::newRow("horizon") << Edit([](ViewModel& m) {
            m.setHorizonDays(180);
        }) << figuresNotice(synth, QStringLiteral("horizon 365 days, not the form's 180"));
        QTest::newRow("volatility")
            << Edit([](ViewModel& m) { m.setVolatilityPct(25); })
            << figuresNotice(synth, QStringLiteral("volatility 20%, not the form's 25%"));
        QTest::newRow("rate") << Edit([](ViewModel& m) {
            m.setRiskFreeRatePct(4.2);
        }) << figuresNotice(synth, QStringLiteral("risk-free rate 5%, not the form's 4.2%"));
        // 1.1 has no exact binary form, and neither has the fraction 0.011 that is sent for it.
        // The notice must still read 1.1 %, without stray digits from the conversion.
        QTest::newRow("yield, a percentage that is no exact fraction")
            << Edit([](ViewModel& m) { m.setContinuousYieldPct(1.1); })
            << figuresNotice(synth, QStringLiteral("continuous yield 0%, not the form's 1.1%"));
        QTest::newRow("a cash schedule in place of the yield")
            << Edit([](ViewModel& m) { m.setDividendTreatment(QStringLiteral("cash_schedule")); })
            << figuresNotice(synth, QStringLiteral("dividend treatment continuous yield, not the "
                                                   "form's cash schedule"));
        QTest::newRow("option type")
            << Edit([](ViewModel& m) { m.setOptionType(QStringLiteral("call")); })
            << figuresNotice(synth, QStringLiteral("option type Put, not the form's Call"));
        QTest::newRow("exercise style")
            << Edit([](ViewModel& m) { m.setExerciseStyle(QStringLiteral("european")); })
            << figuresNotice(synth,
                             QStringLiteral("exercise style American, not the form's European"));
        // The symbol is compared and shown as a request would carry it, trimmed and in capitals;
        // blanks or small letters are no difference in themselves, as the row with "synth"
        // confirms.
        QTest::newRow("symbol") << Edit([](ViewModel& m) {
            m.setSymbol(QStringLiteral(" spy "));
        }) << figuresNotice(synth, QStringLiteral("symbol SYNTH, not the form's SPY"));
        QTest::newRow("input mode")
            << Edit([](ViewModel& m) { m.setInputMode(QStringLiteral("authorized_quote")); })
            << figuresNotice(synth, QStringLiteral("input mode Hypothetical, not the form's "
                                                   "Authorized Quote"));
        QTest::newRow("lattice steps")
            << Edit([](ViewModel& m) { m.setCrrSteps(800); })
            << figuresNotice(synth, QStringLiteral("CRR lattice steps 400, not the form's 800"));
        QTest::newRow("mesh") << Edit([](ViewModel& m) {
            m.setFdSteps(200);
        }) << figuresNotice(synth, QStringLiteral("FD mesh 400, not the form's 200"));
        // Two differences share one sentence, separated by a semicolon. Their order is fixed by
        // the notice and does not depend on which entry was edited first.
        QTest::newRow("strike and volatility")
            << Edit([](ViewModel& m) {
                   m.setStrike(110);
                   m.setVolatilityPct(25);
               })
            << figuresNotice(synth, QStringLiteral("strike $100, not the form's $110; volatility "
                                                   "20%, not the form's 25%"));
        QTest::newRow("a study switched off")
            << Edit([](ViewModel& m) { m.setIncludeSurface(false); }) << QString();
        QTest::newRow("the symbol in lower case")
            << Edit([](ViewModel& m) { m.setSymbol(QStringLiteral("synth")); }) << QString();
        // The notice compares the form as it is now with what was sent. It keeps no memory of
        // edits, so going to 110 and back to 100 leaves nothing to say.
        QTest::newRow("edited, then edited back") << Edit([](ViewModel& m) {
            m.setStrike(110);
            m.setStrike(100);
        }) << QString();
    }

    // The service writes the request back in its own words (expiry at its day's close, figures
    // to 12 digits): the notice sets the form against what was sent, so it names the edit alone.
    void aValuationLandingAfterAnEditSaysWhatItWasValuedFor()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, notice);
        const auto gate = std::make_shared<ReplyGate>();
        m_service.routeHandler("POST", Client::valuationPath, echoingService(gate, inItsOwnWords));
        auto model = laboratory();
        model->setClock([] { return lateInTheDay; });
        QSignalSpy told(model.get(), &ViewModel::figuresNoticeChanged);
        // The task is kept so that it can be awaited after the gate opens. It has already started:
        // QCoro tasks run at once up to their first suspension.
        QCoro::Task<> run = model->evaluate();
        // Once the service has the request, its inputs are settled. Editing earlier could let the
        // edit into the request, and there would be no difference to report.
        QTRY_COMPARE(m_service.requestCount(Client::valuationPath), 1);
        edit(*model);                     // while the service holds the valuation
        QVERIFY(!model->figuresNotice()); // nothing on display yet
        gate->release();
        await(std::move(run));
        QVERIFY(model->currentResponse());
        QCOMPARE(model->statusMessage(),
                 std::optional(QStringLiteral("Evaluated SYNTH in 1352.1 ms")));
        QCOMPARE(model->figuresNotice().value_or(QString()), notice);
        // One signal when the notice appears, and none when it stays empty. It also shows that the
        // edit alone, made before there were figures, announced nothing.
        QCOMPARE(told.count(), notice.isEmpty() ? 0 : 1);
        if (notice.isEmpty())
            return;

        // Until the next valuation, which is the form's.
        await(model->evaluate());
        QCOMPARE(m_service.requestCount(Client::valuationPath), 2);
        QCOMPARE(model->figuresNotice(), std::nullopt);
    }

    // The figures keep the inputs they were valued for through what is done with them after the
    // form changed: the replay sends the artifact on display, and a snapshot records the
    // valuation's inputs, not the form's.
    void figuresKeepTheirInputsThroughReplayAndSnapshot()
    {
        // The 300 ms leave time to change the strike after the request has arrived and before its
        // figures land.
        m_service.routeHandler("POST", Client::valuationPath, echoingService(300ms));
        m_service.route("POST", Client::replayPath, replayReply(true, true, 0));
        SavedResearchStore vault(m_folder->filePath(QStringLiteral("vault")));
        auto model = laboratory();
        // The returned task is dropped on purpose. The run goes on without it, and the test
        // watches for its effects instead of awaiting it.
        model->evaluate();
        QTRY_COMPARE(m_service.requestCount(Client::valuationPath), 1);
        model->setStrike(110);
        QTRY_VERIFY(model->currentResponse());
        const QString notice = figuresNotice(QStringLiteral("SYNTH 100 PUT"),
                                             QStringLiteral("strike $100, not the form's $110"));
        QCOMPARE(model->figuresNotice(), std::optional(notice));

        await(model->replayCurrentArtifact());
        QVERIFY(model->lastReplay());
        // Looks into the body of the replay request, under artifact, request, strike. 100 is what
        // was valued; 110 would mean that the replay had been built from the form.
        const QJsonObject replayed = m_service.requests(Client::replayPath).first().jsonBody();
        QCOMPARE(replayed.value(QStringLiteral("artifact"))
                     .toObject()
                     .value(QStringLiteral("request"))
                     .toObject()
                     .value(QStringLiteral("strike"))
                     .toDouble(),
                 100.0);
        QCOMPARE(model->figuresNotice(), std::optional(notice)); // a replay values nothing anew

        model->saveToConsoleLibrary(vault, {});
        // The vault's writes have to be finished before its list is read; first() on a list that
        // is still empty would be an invalid access.
        QVERIFY(VaultWrites::settle(vault));
        const ResearchArtifactEnvelope& snapshot = vault.artifacts().first();
        QCOMPARE(snapshot.title, QStringLiteral("SYNTH 100 PUT \u00b7 American"));
        QCOMPARE(QJsonDocument::fromJson(snapshot.parametersJSON.toUtf8())
                     .object()
                     .value(QStringLiteral("strike"))
                     .toDouble(),
                 100.0);
        // The saved list writes the exercise style as the request spells it, "american", while the
        // library's title has it capitalized. The two titles differ in that by design of the
        // expectations here.
        QCOMPARE(model->savedArtifacts().first().title,
                 QStringLiteral("SYNTH 100 PUT \u00b7 american"));
        QVERIFY(model->exportJSONString()->contains(QStringLiteral("\"strike\": 100")));

        // Restored from the library and the form edited again: the figures still say theirs.
        model->loadOfflineReferenceExhibit();
        // Loading the exhibit replaces the figures but leaves the form's strike at 110. Setting it
        // back to 100 gives the restore below a form that agrees with the snapshot.
        model->setStrike(100);
        QCOMPARE(model->figuresNotice(), std::nullopt);
        QVERIFY(model->restoreFromConsoleArtifact(snapshot));
        QCOMPARE(model->figuresNotice(), std::nullopt);
        model->setHorizonDays(90);
        QCOMPARE(
            model->figuresNotice(),
            std::optional(figuresNotice(QStringLiteral("SYNTH 100 PUT"),
                                        QStringLiteral("horizon 365 days, not the form's 90"))));
    }

    // What is put on display without a run (a restore, the exhibit) says what it was valued for
    // as soon as the form holds other inputs; the exhibit on the opening form says nothing.
    void figuresPutOnDisplayWithoutARunSayTheirInputs()
    {
        auto model = laboratory();
        model->loadOfflineReferenceExhibit();
        QCOMPARE(model->figuresNotice(), std::nullopt);
        // A valuation that differs from the opening form in two inputs, the symbol and the strike,
        // so the notice has to name both, in that order.
        ComparativeValuationResponseDTO other = variant(QStringLiteral("QQQ"), 7);
        other.artifact.request.strike = 97.5;
        // The last field is the offline label; false marks the entry as a live valuation.
        model->restoreSavedArtifact({other.artifact.id(), QStringLiteral("QQQ"),
                                     QDateTime::currentDateTimeUtc(), other, false});
        QCOMPARE(model->figuresNotice(),
                 std::optional(figuresNotice(QStringLiteral("QQQ 97.5 PUT"),
                                             QStringLiteral("symbol QQQ, not the form's SYNTH; "
                                                            "strike $97.5, not the form's $100"))));
        // Bringing the form to the figures ends the notice just as a new run would, and the small
        // letters do not count as a difference.
        model->setSymbol(QStringLiteral("qqq"));
        model->setStrike(97.5);
        QCOMPARE(model->figuresNotice(), std::nullopt);
    }

    // A service may write back the request it was sent in its own words: the expiry at its
    // day's close (with a fraction of a second, or at a close earlier in the day than the
    // valuation), figures to 12 significant digits. The figures are the form's all the same: no
    // notice, after the run and after the snapshot of it is restored (whose inputs can only be
    // read from the echo, in the form's whole days). The artifact keeps the service's words.
    void aServiceWritingTheRequestItsOwnWayRaisesNoNotice_data()
    {
        QTest::addColumn<Edit>("form");
        QTest::addColumn<ServiceWording>("wording");
        // Does nothing, so these rows send the opening form and differ in the service's wording
        // alone.
        const Edit asOpened = [](ViewModel&) {};
        // These entries carry more than 12 significant digits. A spot of 80.1234567890123 comes
        // back as 80.123456789, and the lost digits must not be taken for an edit of the form.
        const Edit manyDigits = [](ViewModel& m) {
            m.setUnderlyingPrice(80.1234567890123);
            m.setStrike(99.9876543210987);
            m.setVolatilityPct(23.4567890123456);
            m.setRiskFreeRatePct(1.1);
            m.setContinuousYieldPct(1.23456789012345);
        };
        QTest::newRow("expiry at the day's close")
            << asOpened << ServiceWording{QStringLiteral("23:59:59"), false};
        QTest::newRow("expiry at the close, with a fraction of a second")
            << asOpened << ServiceWording{QStringLiteral("23:59:59.5"), false};
        // The expiry at 21:00:00 lies 1 h 9 min 1 s short of 365 full days after 22:09:01, about
        // 364.95 days. Cutting the fraction off would read 364 days and report a difference the
        // user never made.
        QTest::newRow("expiry at a close earlier in the day than the valuation")
            << asOpened << ServiceWording{QStringLiteral("21:00:00"), false};
        QTest::newRow("figures to 12 significant digits")
            << manyDigits << ServiceWording{QString(), true};
        QTest::newRow("both") << manyDigits << inItsOwnWords;
        // The rows are entered with the later day first, while a request lists them by date. The
        // comparison must therefore not depend on the order in the form.
        QTest::newRow("cash dividends at the close, to 12 digits")
            << cashSchedule({{200, 1.1}, {90, 0.123456789012345}}) << inItsOwnWords;
    }

    void aServiceWritingTheRequestItsOwnWayRaisesNoNotice()
    {
        QFETCH(Edit, form);
        QFETCH(ServiceWording, wording);
        // With no gate the reply goes out at once, so the run can simply be awaited.
        m_service.routeHandler("POST", Client::valuationPath, echoingService(nullptr, wording));
        SavedResearchStore vault(m_folder->filePath(QStringLiteral("vault")));
        auto model = laboratory();
        model->setClock([] { return lateInTheDay; });
        form(*model);
        await(model->evaluate());
        QVERIFY(model->currentResponse() && !model->isOfflineReferenceExhibit());
        QCOMPARE(model->figuresNotice(), std::nullopt);
        const ComparativeDomainRequestDTO& echo = model->currentResponse()->artifact.request;
        if (!wording.closeOfDay.isEmpty())
            QCOMPARE(echo.expirationTimestamp.time(),
                     QTime::fromString(wording.closeOfDay, Qt::ISODateWithMs));
        // Qt::ISODate writes whole seconds, so a close at 23:59:59.5 is looked for as 23:59:59.
        // The export must show the service's time of day and not the valuation's.
        QVERIFY(
            model->exportJSONString()->contains(QStringLiteral("\"expiration_timestamp\": \"") +
                                                echo.expirationTimestamp.toString(Qt::ISODate)));

        model->saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));
        // The exhibit is put in between so that the restore has a different valuation to replace.
        model->loadOfflineReferenceExhibit();
        QVERIFY(model->restoreFromConsoleArtifact(vault.artifacts().first()));
        QCOMPARE(model->currentResponse()->artifact.request, echo);
        QCOMPARE(model->figuresNotice(), std::nullopt);
    }

    // A percent field goes on the wire as the fraction its decimal point moved makes, as the
    // notice reads it back: binary division would send 1.1 % as 0.011000000000000001.
    void percentsGoOnTheWireWithTheirDecimalPointMoved_data()
    {
        QTest::addColumn<Edit>("typed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sent");
        QTest::newRow("rate 1.1") << Edit([](ViewModel& m) { m.setRiskFreeRatePct(1.1); })
                                  << "risk_free_rate"
                                  << "0.011";
        // The sign stays and zeros fill the gap: -0.7 becomes -0.007.
        QTest::newRow("rate -0.7")
            << Edit([](ViewModel& m) { m.setRiskFreeRatePct(-0.7); }) << "risk_free_rate"
            << "-0.007";
        // Four decimals and two more places give 0.140277, with no digits beyond those the user
        // typed.
        QTest::newRow("volatility 14.0277")
            << Edit([](ViewModel& m) { m.setVolatilityPct(14.0277); }) << "volatility"
            << "0.140277";
        QTest::newRow("volatility 18.5, exact either way")
            << Edit([](ViewModel& m) { m.setVolatilityPct(18.5); }) << "volatility"
            << "0.185";
        QTest::newRow("yield 1.1")
            << Edit([](ViewModel& m) { m.setContinuousYieldPct(1.1); }) << "continuous_yield"
            << "0.011";
    }

    void percentsGoOnTheWireWithTheirDecimalPointMoved()
    {
        QFETCH(Edit, typed);
        QFETCH(QString, key);
        QFETCH(QString, sent);
        m_service.routeHandler("POST", Client::valuationPath,
                               echoingService(nullptr, ServiceWording{}));
        auto model = laboratory();
        typed(*model);
        await(model->evaluate());
        QCOMPARE(m_service.requestCount(Client::valuationPath), 1);
        // The body is searched as text. Parsing it into a double would lose the very thing under
        // test, how many digits were written.
        const QString body = QString::fromUtf8(m_service.requests().first().body);
        // Captures what follows the key, a colon and one space, up to the next comma or white
        // space. The pattern thus relies on the layout the codec writes.
        const QRegularExpressionMatch number =
            QRegularExpression(QStringLiteral("\"%1\": ([^,\\s]+)").arg(key)).match(body);
        QVERIFY2(number.hasMatch(), qPrintable(body));
        QCOMPARE(number.captured(1), sent);
        QCOMPARE(model->figuresNotice(), std::nullopt);
    }

    // A preset's fractions fill the percent fields with their decimal point moved, so that the
    // form holds what a user would type (0.07 × 100 is 7.000000000000001).
    void presetFractionsReadAsTypedPercents_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("percent");
        QTest::newRow("0.07") << 0.07 << 7.0;
        QTest::newRow("0.29") << 0.29 << 29.0;
        QTest::newRow("0.035") << 0.035 << 3.5;
        QTest::newRow("0.2, exact either way") << 0.2 << 20.0;
    }

    void presetFractionsReadAsTypedPercents()
    {
        QFETCH(double, fraction);
        QFETCH(double, percent);
        // Starts from the preset with a continuous yield, so that the third percent field is
        // filled from the preset too, and puts the same fraction into all three.
        ComparativePresetDTO chosen = preset(QStringLiteral("european_index_put_with_yield"));
        chosen.volatility = fraction;
        chosen.riskFreeRate = fraction;
        chosen.continuousYield = fraction;
        ViewModel model(factory(), settings());
        model.applyPreset(chosen);
        // Compared with == because QCOMPARE would accept 7.000000000000001 as 7. The failure
        // message prints 17 significant digits, enough to tell any two doubles apart.
        for (const double held :
             {model.volatilityPct(), model.riskFreeRatePct(), model.continuousYieldPct()})
            QVERIFY2(held == percent, qPrintable(QString::number(held, 'g', 17)));
    }

    // ---- Overlapping requests

    void aSlowValuationDoesNotOverwriteAFasterNewerOne()
    {
        Reply slow = responseReply(variant(QStringLiteral("SLOW"), 1));
        slow.delay = 600ms;
        // The sequence hands out its replies in the order in which requests arrive: the first run
        // gets SLOW after 600 ms, the second one FAST without delay.
        m_service.routeSequence("POST", Client::valuationPath,
                                {slow, responseReply(variant(QStringLiteral("FAST"), 2))});
        auto model = laboratory();
        QSignalSpy loading(model.get(), &ViewModel::isLoadingChanged);
        model->evaluate();
        // The first request must have arrived before the second run starts; otherwise the two
        // could swap their replies and the test would prove nothing.
        QTRY_COMPARE(m_service.requestCount(Client::valuationPath), 1);
        model->evaluate();
        QTRY_VERIFY(model->currentResponse());
        QCOMPARE(model->currentResponse()->artifact.request.symbol, QStringLiteral("FAST"));
        // The slow request runs on, but nobody waits for it any more: the laboratory is idle.
        QVERIFY(!model->isLoading());
        // Two signals for two runs: the second one starts while the model is busy already, so the
        // state goes on once and off once, with the newer reply.
        QCOMPARE(loading.count(), 2);
        QTest::qWait(700); // the slow reply has arrived meanwhile
        QCOMPARE(model->currentResponse()->artifact.request.symbol, QStringLiteral("FAST"));
        QVERIFY(!model->isLoading());
        QCOMPARE(loading.count(), 2);
    }

    // What replaces the screen (a restore, a saved artifact, the exhibit) ends the wait for the
    // valuation or replay it superseded at once: the run buttons come back while that request
    // runs on, and its outcome, when it comes, changes nothing.
    void aSupersededRequestHoldsNothingBusy_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("winner");
        // Two requests times three ways of replacing the screen give six rows, named for example
        // "replay, exhibit".
        for (const char* request : {"valuation", "replay"})
            for (const char* winner : {"library restore", "saved artifact", "exhibit"})
                QTest::newRow(qPrintable(
                    QStringLiteral("%1, %2").arg(QLatin1String(request), QLatin1String(winner))))
                    << QString::fromLatin1(request) << QString::fromLatin1(winner);
    }

    void aSupersededRequestHoldsNothingBusy()
    {
        QFETCH(QString, request);
        QFETCH(QString, winner);
        SavedResearchStore vault(m_folder->filePath(QStringLiteral("vault")));
        auto model = laboratory();
        model->setCurrentResponse(variant(QStringLiteral("SAVED"), 4));
        // One call fills both stores, the vault and the model's own saved list. The first two ways
        // of replacing the screen take their entry from there.
        model->saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));
        const bool valuation = request == QLatin1String("valuation");
        const QString path = valuation ? Client::valuationPath : Client::replayPath;
        // Held for 600 ms, long enough for the screen to be replaced while the request is still
        // out.
        m_service.route("POST", path,
                        delayed(valuation ? responseReply(variant(QStringLiteral("LATE"), 5))
                                          : replayReply(true, true, 0),
                                600ms));
        QSignalSpy loading(model.get(), &ViewModel::isLoadingChanged);
        if (valuation)
            model->evaluate();
        else
            model->replayCurrentArtifact();
        QTRY_COMPARE(m_service.requestCount(path), 1);
        QVERIFY(model->isLoading());
        QCOMPARE(loading.count(), 1);

        if (winner == QLatin1String("library restore"))
            QVERIFY(model->restoreFromConsoleArtifact(vault.artifacts().first()));
        else if (winner == QLatin1String("saved artifact"))
            model->restoreSavedArtifact(model->savedArtifacts().first());
        else
            model->loadOfflineReferenceExhibit();
        QVERIFY(!model->isLoading()); // at once, while the service still holds the request
        QCOMPARE(loading.count(), 2);
        // What the winner has put on display. The late outcome must leave exactly this in place.
        const auto shown = model->currentResponse();

        // 900 ms reach well past the reply's 600. Checking sooner would pass even if the late
        // outcome did overwrite the screen.
        QTest::qWait(900); // the superseded outcome has arrived
        QVERIFY(!model->isLoading());
        QCOMPARE(loading.count(), 2);
        QCOMPARE(model->currentResponse(), shown);
        QVERIFY(!model->lastReplay());
        QVERIFY(!model->displayedError());
    }

    // A run started after a restore is the user's wait again: the late outcome of the run the
    // restore superseded does not end it.
    void aRunAfterARestoreIsBusyUntilItsOwnReply()
    {
        SavedResearchStore vault(m_folder->filePath(QStringLiteral("vault")));
        auto model = laboratory();
        model->setCurrentResponse(variant(QStringLiteral("SAVED"), 4));
        model->saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));
        // The first run answers after 400 ms and the second after 1200 ms, which opens a window in
        // which one has answered and the other has not.
        m_service.routeSequence(
            "POST", Client::valuationPath,
            {delayed(responseReply(variant(QStringLiteral("FIRST"), 5)), 400ms),
             delayed(responseReply(variant(QStringLiteral("SECOND"), 6)), 1200ms)});
        model->evaluate();
        QTRY_COMPARE(m_service.requestCount(Client::valuationPath), 1);
        QVERIFY(model->restoreFromConsoleArtifact(vault.artifacts().first()));
        QVERIFY(!model->isLoading());
        model->evaluate();
        QTRY_COMPARE(m_service.requestCount(Client::valuationPath), 2);
        QVERIFY(model->isLoading());
        // 600 ms lie inside that window: after the first run's reply and before the second's. Busy
        // must still be on, and the restored valuation still on display.
        QTest::qWait(600); // the first, superseded run has answered
        QVERIFY(model->isLoading());
        QCOMPARE(model->currentResponse()->artifact.request.symbol, QStringLiteral("SAVED"));
        QTRY_VERIFY_WITH_TIMEOUT(!model->isLoading(), 3000);
        QCOMPARE(model->currentResponse()->artifact.request.symbol, QStringLiteral("SECOND"));
    }

    // The catalogue the screen asks for on arrival may answer after the user acted. It fills the
    // presets, and leaves the user's screen alone: no exhibit over the valuation they ran or over
    // its error, and no error of its own over theirs.
    void aLateCatalogueLeavesWhatTheUserDid_data()
    {
        QTest::addColumn<bool>("catalogueFails");
        QTest::addColumn<bool>("refusedRun");
        QTest::addColumn<Reply>("valuation");
        // Empty: the valuation lands and shows live.
        QTest::addColumn<QString>("error");

        // The text speaks of a time-out, but it arrives as an HTTP 502 of the service's. It is
        // reported like other service errors, not in the words for a request that got no answer.
        const Reply failed = serviceFailure(502, QStringLiteral("upstream timed out"));
        const QString failure = QStringLiteral("Server returned HTTP 502: upstream timed out");
        QTest::newRow("failed valuation, then the catalogue")
            << false << false << failed << failure;
        QTest::newRow("failed valuation, then a failed catalogue")
            << true << false << failed << failure;
        // The reply is left at its default because a refused run sends no request that could use
        // it.
        QTest::newRow("refused run, then the catalogue")
            << false << true << Reply()
            << QStringLiteral("Strike price must be greater than zero.");
        // 900 ms against the catalogue's 400, so the catalogue answers while the user's own run is
        // still out.
        QTest::newRow("valuation on its way, then the catalogue")
            << false << false << delayed(responseReply(variant(QStringLiteral("MINE"), 8)), 900ms)
            << QString();
        QTest::newRow("valuation on its way, then a failed catalogue")
            << true << false << delayed(responseReply(variant(QStringLiteral("MINE"), 8)), 900ms)
            << QString();
    }

    void aLateCatalogueLeavesWhatTheUserDid()
    {
        QFETCH(bool, catalogueFails);
        QFETCH(bool, refusedRun);
        QFETCH(Reply, valuation);
        QFETCH(QString, error);
        m_service.route("GET", Client::capabilitiesPath,
                        delayed(catalogueFails ? serviceFailure(503, QStringLiteral("maintenance"))
                                               : catalogueReply(),
                                400ms));
        m_service.route("POST", Client::valuationPath, valuation);
        auto model = laboratory();
        // The reply values the exhibit's contract under the symbol MINE: what the form asks.
        model->setClock([] { return QDateTime(QDate(2026, 11, 16), QTime(21, 0), Qt::UTC); });
        model->setSymbol(QStringLiteral("MINE"));
        // Started and not awaited, like the screen's own request on arrival, so that the user can
        // act while the catalogue is pending.
        model->fillOnArrival(); // the screen's first showing
        QTRY_COMPARE(m_service.requestCount(Client::capabilitiesPath), 1);
        // A strike of 0 turns the run below into one the form refuses; the other rows reach the
        // service.
        if (refusedRun)
            model->setStrike(0);
        model->evaluate();

        // The catalogue has answered.
        if (catalogueFails)
            QTRY_VERIFY(model->capabilitiesError() || model->statusDetail());
        else
            QTRY_VERIFY(model->capabilities());
        // Gives whatever the catalogue's arrival sets off a moment to take effect. The checks that
        // follow are about things that must not appear, and would pass too easily without the
        // pause.
        QTest::qWait(50);
        if (error.isEmpty()) {
            QVERIFY(!model->currentResponse()); // no exhibit while the user's run is on its way
            QTRY_VERIFY_WITH_TIMEOUT(model->currentResponse(), 3000);
            QCOMPARE(model->currentResponse()->artifact.request.symbol, QStringLiteral("MINE"));
            QVERIFY(!model->isOfflineReferenceExhibit());
            QCOMPARE(model->statusMessage(),
                     std::optional(QStringLiteral("Evaluated MINE in 1352.1 ms")));
            if (catalogueFails) // told in the error line, which the run left free
                QCOMPARE(model->displayedError(),
                         std::optional(QStringLiteral("Server returned HTTP 503: maintenance")));
            else
                QVERIFY(!model->displayedError());
            return;
        }
        // A refusal of the form's is kept apart from errors: it is read from formRefusal(), and
        // the error line stays empty. In the other rows the service's message has that line.
        if (refusedRun) {
            QCOMPARE(model->formRefusal()->message, error);
            QVERIFY(!model->displayedError());
        } else {
            QCOMPARE(model->displayedError(), std::optional(error));
        }
        QVERIFY(!model->currentResponse());
        QVERIFY(!model->isOfflineReferenceExhibit());
        QVERIFY(!model->statusMessage());
        // The service's failure of the catalogue must not be lost, only kept back: it shows when
        // the line is free.
        if (catalogueFails) {
            // The catalogue's failure waits behind the user's error.
            model->dismissDisplayedError();
            QCOMPARE(model->displayedError(),
                     std::optional(QStringLiteral("Server returned HTTP 503: maintenance")));
        }
    }

    void aReplayVerdictStaysWithItsArtifact()
    {
        Reply slow = replayReply(false, false, 0.5);
        slow.delay = 400ms;
        m_service.route("POST", Client::replayPath, slow);
        auto model = laboratory();
        model->loadOfflineReferenceExhibit();
        model->replayCurrentArtifact();
        QTRY_COMPARE(m_service.requestCount(Client::replayPath), 1);
        // An entry whose id and title are made up for the test. The last field, the offline label,
        // is left unset as in entries stored without one.
        const SavedComparativeArtifactEntry other{
            QStringLiteral("x"), QStringLiteral("OTHER"), QDateTime::currentDateTimeUtc(),
            variant(QStringLiteral("OTHER"), 3), std::nullopt};
        // The replay's verdict would concern the exhibit, which has just left the screen. The
        // verdict is dropped, and the status line says so next to the name of the restored
        // artifact.
        model->restoreSavedArtifact(other);
        QTRY_VERIFY(!model->isLoading());
        QVERIFY(!model->lastReplay());
        QCOMPARE(model->statusMessage(),
                 std::optional(QStringLiteral("Restored saved artifact: OTHER. The replay still "
                                              "on its way was set aside.")));
    }

    void aLaboratoryGoneBeforeTheReplyIsLeftAlone()
    {
        Reply slow = responseReply(exhibit());
        slow.delay = 200ms;
        m_service.route("POST", Client::valuationPath, slow);
        auto model = laboratory();
        model->evaluate();
        QTRY_COMPARE(m_service.requestCount(Client::valuationPath), 1);
        // Destroys the model while its run is waiting for the reply. What runs when the reply
        // comes must not touch the model any more.
        model.reset();
        // The wait outlasts the reply's 200 ms, so that an access to the destroyed model would
        // happen within this test and not in some later one.
        QTest::qWait(400); // the reply arrives for a view model that no longer exists
    }

    // ---- The exhibit, the saved list and exports

    void loadingTheExhibit()
    {
        ViewModel model(factory(), settings());
        model.setErrorMessage(QStringLiteral("old"));
        model.loadOfflineReferenceExhibit();
        QCOMPARE(model.currentResponse(), std::optional(exhibit()));
        QVERIFY(model.isOfflineReferenceExhibit());
        QVERIFY(!model.errorMessage());
        QCOMPARE(model.statusMessage(),
                 std::optional(QStringLiteral(
                     "Loaded offline Python reference exhibit (not a live server request).")));

        ViewModel broken(factory(), settings());
        // Valid JSON that lacks the required key. The message must name the key and its place, and
        // nothing half read may go on display or carry the offline label.
        broken.setReferenceExhibitSource([] { return QByteArray("{}"); });
        broken.loadOfflineReferenceExhibit();
        QCOMPARE(broken.errorMessage(),
                 std::optional(QStringLiteral("Failed to load offline reference exhibit: Missing "
                                              "key \"artifact\" (at the top level).")));
        QVERIFY(!broken.currentResponse() && !broken.isOfflineReferenceExhibit());
    }

    void exportIsTheArtifactAlone()
    {
        ViewModel model(factory(), settings());
        // With nothing on display there is no text at all, not an empty document.
        QVERIFY(!model.exportJSONString());
        model.loadOfflineReferenceExhibit();
        const QString text = model.exportJSONString().value_or(QString());
        // Byte for byte the codec's form of the artifact. The report belongs to the response
        // around it and is therefore absent, as the last check confirms.
        QCOMPARE(text.toUtf8(), ComparativeJSONCodec::encode(exhibit().artifact));
        QVERIFY(text.startsWith(QStringLiteral("{\n    \"artifact_type\"")));
        QVERIFY(text.contains(QStringLiteral("\"generated_at\": \"2026-11-26T16:34:07Z\"")));
        QVERIFY(!text.contains(QStringLiteral("markdown_report")));
    }

    void savingTheSameArtifactTwiceKeepsOneEntry()
    {
        ViewModel model(factory(), settings());
        model.saveCurrentArtifact(); // nothing on display
        QVERIFY(model.savedArtifacts().isEmpty() && !model.statusMessage());
        int second = 0;
        // The clock captures `second` by reference, so changing the variable below moves the time
        // without setting a new clock.
        model.setClock(
            [&second] { return QDateTime(QDate(2026, 12, 1), QTime(9, 0, second, 500), Qt::UTC); });
        model.setCurrentResponse(variant(QStringLiteral("AAA"), 1));
        model.saveCurrentArtifact();
        model.loadOfflineReferenceExhibit();
        model.saveCurrentArtifact();
        // The exhibit is saved a second time 30 s later. Saving by id replaces the older entry, so
        // there are two entries and not three, and the exhibit stands first with the newer time.
        second = 30;
        model.saveCurrentArtifact();
        QCOMPARE(model.savedArtifacts().size(), 2);
        const SavedComparativeArtifactEntry& newest = model.savedArtifacts().first();
        QCOMPARE(newest.id, exhibit().artifact.id());
        QCOMPARE(newest.title, QStringLiteral("SYNTH 100 PUT \u00b7 american"));
        QCOMPARE(newest.savedAt, QDateTime(QDate(2026, 12, 1), QTime(9, 0, 30), Qt::UTC));
        QCOMPARE(model.statusMessage(),
                 std::optional(
                     QStringLiteral("Saved artifact snapshot: SYNTH 100 PUT \u00b7 american")));

        // What comes back is what was kept, in whole seconds (the exhibit loses its fraction).
        ViewModel reopened(factory(), settings());
        // Compared in encoded form because the model that saved may hold fractions of a second
        // which the stored text does not, although both stand for the same entries.
        QCOMPARE(ComparativeJSONCodec::encode(reopened.savedArtifacts()),
                 ComparativeJSONCodec::encode(model.savedArtifacts()));
    }

    void onlyTheNewestTwentySurviveARestart()
    {
        ViewModel model(factory(), settings());
        // The number goes into the digest, so the 25 variants have 25 ids and none of them
        // replaces another.
        for (int i = 0; i < 25; ++i) {
            model.setCurrentResponse(variant(QStringLiteral("S%1").arg(i), i));
            model.saveCurrentArtifact();
        }
        QCOMPARE(model.savedArtifacts().size(), 25);
        ViewModel reopened(factory(), settings());
        // The running model keeps all 25, but 20 come back from the file: S24, the newest, down to
        // S5.
        QCOMPARE(reopened.savedArtifacts().size(), 20);
        QCOMPARE(ComparativeJSONCodec::encode(reopened.savedArtifacts()),
                 ComparativeJSONCodec::encode(model.savedArtifacts().mid(0, 20)));
        QCOMPARE(reopened.savedArtifacts().first().response.artifact.request.symbol,
                 QStringLiteral("S24"));
        // Newest first, so index 3 after S24, S23 and S22 is S21.
        reopened.restoreSavedArtifact(reopened.savedArtifacts().at(3));
        QCOMPARE(reopened.currentResponse()->artifact.request.symbol, QStringLiteral("S21"));
        QVERIFY(!reopened.isOfflineReferenceExhibit() && !reopened.lastReplay());
    }

    void unreadableSavedEntriesAreSetAside_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("readable");
        QTest::addColumn<QString>("message");
        const QByteArray good = ComparativeJSONCodec::encode(QList<SavedComparativeArtifactEntry>{
            {QStringLiteral("a-b"), QStringLiteral("GOOD"),
             QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC), exhibit(), std::nullopt}});
        QByteArray mixed = good;
        // Inserted right after the opening bracket and ending in a comma, the old entry comes
        // before the good one in a list that is still valid JSON. One of two entries can then be
        // read.
        mixed.insert(mixed.indexOf('[') + 1, R"({"id": "old-format", "title": "OLD"},)");
        QTest::newRow("one entry of an older format")
            << mixed << 1
            << "1 saved artifact could not be read and was set aside under "
               "\"yarvoMac.comparativeValuation.savedArtifacts.v1.unreadable\".";
        QTest::newRow("not JSON at all")
            << QByteArray("\x01garbage") << 0
            << "The saved artifact list could not be read and was set aside under "
               "\"yarvoMac.comparativeValuation.savedArtifacts.v1.unreadable\".";
        // Valid JSON of the wrong shape is treated like text that is no JSON: the list as a whole
        // is unreadable, so the message gives no count.
        QTest::newRow("an object instead of a list")
            << QByteArray(R"({"id": "x"})") << 0
            << "The saved artifact list could not be read and was set aside under "
               "\"yarvoMac.comparativeValuation.savedArtifacts.v1.unreadable\".";
    }

    void unreadableSavedEntriesAreSetAside()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, readable);
        QFETCH(QString, message);
        // Written before the model exists, since the list is read at construction. The temporary
        // QSettings writes its changes out when it is destroyed at the end of this statement.
        settings()->setValue(ViewModel::savedArtifactsKey, stored);
        ViewModel model(factory(), settings());
        QCOMPARE(model.savedArtifacts().size(), readable);
        QCOMPARE(model.savedArtifactsError(), std::optional(message));
        QCOMPARE(model.displayedError(), std::optional(message));
        // One item is set aside in each row, be it a single entry of the list or the stored text
        // as a whole.
        const QVariantList kept =
            settings()->value(ViewModel::unreadableSavedArtifactsKey).toList();
        QCOMPARE(kept.size(), 1);

        // Later saves never write over what was set aside.
        model.loadOfflineReferenceExhibit();
        model.saveCurrentArtifact();
        QCOMPARE(settings()->value(ViewModel::unreadableSavedArtifactsKey).toList(), kept);
        ViewModel reopened(factory(), settings());
        // The new save joins whatever could be read. The list in the file has been rewritten
        // without the unreadable part, so opening it again reports no error.
        QCOMPARE(reopened.savedArtifacts().size(), readable + 1);
        QVERIFY(!reopened.savedArtifactsError());
    }

    void aSaveThatCannotBeWrittenIsNotAnnounced()
    {
        // An ordinary file stands where a folder would be needed, so the settings file beneath it
        // cannot be created, whatever rights the user running the tests has.
        const QString blocker = m_folder->filePath(QStringLiteral("not-a-folder"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        ViewModel model(factory(),
                        std::make_shared<QSettings>(blocker + QStringLiteral("/settings.ini"),
                                                    QSettings::IniFormat));
        model.loadOfflineReferenceExhibit();
        const auto status = model.statusMessage();
        model.saveCurrentArtifact();
        // The entry must not stay in the list when the write fails; the user would see it as saved
        // and miss it after a restart.
        QVERIFY(model.savedArtifacts().isEmpty());
        QCOMPARE(model.statusMessage(), status);
        QVERIFY2(model.errorMessage().value_or(QString()).startsWith(
                     QStringLiteral("Could not save the artifact list: ")),
                 qPrintable(model.errorMessage().value_or(QString())));
    }

    // ---- The research library

    void snapshotOfTheExhibit()
    {
        SavedResearchStore vault(m_folder->filePath(QStringLiteral("vault")));
        ViewModel model(factory(), settings());
        QStringList notices;
        const NoticeCallback notice = [&notices](const QString& text) { notices.append(text); };
        // Called first with nothing on display. The call must do nothing, in either store, and
        // must not announce a save.
        model.saveToConsoleLibrary(vault, notice);
        QVERIFY(VaultWrites::settle(vault)); // nothing on display: nothing at all
        QVERIFY(notices.isEmpty() && vault.artifacts().isEmpty() &&
                model.savedArtifacts().isEmpty());

        model.loadOfflineReferenceExhibit();
        model.saveToConsoleLibrary(vault, notice);
        QVERIFY(VaultWrites::settle(vault));
        QCOMPARE(notices, QStringList{QStringLiteral(
                              "Saved Comparative Valuation artifact to Research Library.")});
        QCOMPARE(model.savedArtifacts().first().title,
                 QStringLiteral("SYNTH 100 PUT \u00b7 american"));
        // One save, one banner: the console's notice, not the saved list's line beside it.
        QCOMPARE(model.statusMessage(), std::optional<QString>());
        QCOMPARE(vault.artifacts().size(), 1);
        const ResearchArtifactEnvelope& envelope = vault.artifacts().first();
        QCOMPARE(envelope.laboratoryId, QStringLiteral("comparative_valuation"));
        QCOMPARE(envelope.destination, ConsoleDestination::comparativeValuation);
        QCOMPARE(envelope.title, QStringLiteral("SYNTH 100 PUT \u00b7 American"));
        QCOMPARE(envelope.subtitle, QStringLiteral("S=80.00 \u00b7 \u03c3=20.0% \u00b7 r=5.00%"));
        const ComparativeValuationResponseDTO shown = exhibit();
        // The values are text, formatted for display, and they agree with one another: the early
        // exercise premium is the American value less the European one, 20.0000 - 16.9824 =
        // 3.0176. Of the digest the first ten characters are shown.
        QCOMPARE(envelope.summaryMetrics,
                 (QMap<QString, QString>{{"Euro v2", "$16.9824"},
                                         {"Amer CRR", "$20.0000"},
                                         {"Early Ex", "$3.0176"},
                                         {"SHA-256", shown.artifact.outputSha256.left(10)}}));
        QVERIFY(envelope.digestMatches());
        QCOMPARE(envelope.parametersJSON.toUtf8(),
                 ComparativeJSONCodec::encode(shown.artifact.request));
        // The response as the codec writes it, and the label it had on screen beside it.
        QJsonObject response = QJsonDocument::fromJson(envelope.responseJSON.toUtf8()).object();
        // take() returns the label and removes it from the object, so what is left can be compared
        // byte for byte with the codec's own output.
        QCOMPARE(response.take(QStringLiteral("offline_reference_exhibit")), QJsonValue(true));
        QCOMPARE(Json::writePretty(response), ComparativeJSONCodec::encode(shown));
        QCOMPARE(vault.lastError(), std::optional<QString>());

        // A snapshot read back restores the valuation. The refusal of a run before and an error
        // no longer describe the screen, and the window's notice alone announces the restore.
        ViewModel other(factory(), settings());
        // This second model is given a refusal and an error of its own, because the restore has to
        // clear both.
        other.setStrike(0);
        await(other.evaluate());
        QVERIFY(other.formRefusal());
        other.setErrorMessage(QStringLiteral("Could not save the artifact list."));
        QVERIFY(other.restoreFromConsoleArtifact(envelope));
        QCOMPARE(other.currentResponse()->artifact.request, shown.artifact.request);
        QCOMPARE(other.statusMessage(), std::optional<QString>());
        QCOMPARE(other.errorMessage(), std::optional<QString>());
        QCOMPARE(other.formRefusal(), std::nullopt);
    }

    // A saved exhibit read back is the exhibit still, from either store; any other valuation is
    // not, whatever was on display before.
    void restoresKeepTheOfflineLabel_data()
    {
        QTest::addColumn<bool>("fromLibrary");
        QTest::addColumn<bool>("savedTheExhibit");
        QTest::addColumn<bool>("exhibitShownBefore");
        QTest::newRow("library: the exhibit") << true << true << false;
        QTest::newRow("library: a live valuation over the exhibit") << true << false << true;
        QTest::newRow("saved list: the exhibit") << false << true << false;
        QTest::newRow("saved list: a live valuation over the exhibit") << false << false << true;
    }

    void restoresKeepTheOfflineLabel()
    {
        QFETCH(bool, fromLibrary);
        QFETCH(bool, savedTheExhibit);
        QFETCH(bool, exhibitShownBefore);
        SavedResearchStore vault(m_folder->filePath(QStringLiteral("vault")));
        // Saves into both stores and stays alive to the end, where its artifact's id is compared
        // with the restored one.
        ViewModel saver(factory(), settings());
        if (savedTheExhibit)
            saver.loadOfflineReferenceExhibit();
        else
            saver.setCurrentResponse(variant(QStringLiteral("LIVE"), 7));
        saver.saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));
        QCOMPARE(vault.artifacts().size(), 1);

        // A later run: the exhibit is known only by what was stored.
        ViewModel model(factory(), settings());
        // Puts the exhibit, with its label set, on display before a live valuation is restored; a
        // restore that left the label alone would fail in these rows.
        if (exhibitShownBefore)
            model.loadOfflineReferenceExhibit();
        if (fromLibrary) {
            QVERIFY(model.restoreFromConsoleArtifact(vault.artifacts().first()));
        } else {
            QCOMPARE(model.savedArtifacts().size(), 1);
            model.restoreSavedArtifact(model.savedArtifacts().first());
        }
        QCOMPARE(model.isOfflineReferenceExhibit(), savedTheExhibit);
        QCOMPARE(model.currentResponse()->artifact.id(), saver.currentResponse()->artifact.id());
    }

    // The offline label follows what a valuation holds, not the id or digests it claims: only
    // the exhibit's own valuation, from either store, is the exhibit.
    void onlyTheExhibitsOwnValuationIsOffline_data()
    {
        QTest::addColumn<Edit>("claimTheExhibit"); // edits the exhibit's response, digests kept
        QTest::addColumn<bool>("offline");
        // An empty function means no edit. The test asks whether it holds something before calling
        // it, as calling an empty std::function throws.
        QTest::newRow("the exhibit") << Edit() << true;
        QTest::newRow("the exhibit and three more engines") << Edit([](ViewModel& model) {
            ComparativeValuationResponseDTO response = *model.currentResponse();
            QList<EngineValuationDTO>& engines = response.artifact.result.engines;
            // Loops over a copy of the list, because appending to the list being iterated would
            // disturb the loop. The copies get new engine ids; everything else about them stays
            // the same.
            for (EngineValuationDTO engine : QList<EngineValuationDTO>(engines)) {
                engine.engineId += QStringLiteral("_extra");
                engines.append(engine);
            }
            model.setCurrentResponse(response);
        }) << false;
        // One value changed and the digests kept: the response claims to be the exhibit without
        // being it, so the label must not follow from the id.
        QTest::newRow("one engine's value other") << Edit([](ViewModel& model) {
            ComparativeValuationResponseDTO response = *model.currentResponse();
            response.artifact.result.engines[0].modelValue = 17.5;
            model.setCurrentResponse(response);
        }) << false;
        QTest::newRow("another report") << Edit([](ViewModel& model) {
            ComparativeValuationResponseDTO response = *model.currentResponse();
            response.markdownReport = QStringLiteral("# Another report\n");
            model.setCurrentResponse(response);
        }) << false;
    }

    void onlyTheExhibitsOwnValuationIsOffline()
    {
        QFETCH(Edit, claimTheExhibit);
        QFETCH(bool, offline);
        SavedResearchStore vault(m_folder->filePath(QStringLiteral("vault")));
        ViewModel saver(factory(), settings());
        saver.loadOfflineReferenceExhibit();
        if (claimTheExhibit)
            claimTheExhibit(saver);
        // Confirms the premise of all rows: after the edit the artifact still has the exhibit's
        // id. Without this a changed id could explain the missing label.
        QCOMPARE(saver.currentResponse()->artifact.id(), exhibit().artifact.id());
        saver.saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));

        ViewModel fromLibrary(factory(), settings());
        QVERIFY(fromLibrary.restoreFromConsoleArtifact(vault.artifacts().first()));
        QCOMPARE(fromLibrary.isOfflineReferenceExhibit(), offline);
        QCOMPARE(fromLibrary.currentResponse()->artifact.result.engines.size(),
                 saver.currentResponse()->artifact.result.engines.size());

        ViewModel fromTheList(factory(), settings());
        // Loads the exhibit before restoring the saved entry, so the label is already on and must
        // be decided anew.
        fromTheList.loadOfflineReferenceExhibit(); // the exhibit on display before
        fromTheList.restoreSavedArtifact(fromTheList.savedArtifacts().first());
        QCOMPARE(fromTheList.isOfflineReferenceExhibit(), offline);
    }

    // A live reply may hold the very figures of the bundled exhibit. It was shown as a live
    // valuation, and it comes back from either store as one, not as the offline exhibit.
    void aLiveReplyEqualToTheExhibitKeepsItsLabel_data()
    {
        QTest::addColumn<bool>("fromLibrary");
        QTest::newRow("research library") << true;
        QTest::newRow("saved list") << false;
    }

    void aLiveReplyEqualToTheExhibitKeepsItsLabel()
    {
        QFETCH(bool, fromLibrary);
        // The service answers with the exhibit's own bytes, so content alone cannot tell this live
        // valuation from the offline one; the stored label has to.
        m_service.route("POST", Client::valuationPath,
                        Reply::text(200, ComparativeFixtures::exhibitBytes(), "application/json"));
        SavedResearchStore vault(m_folder->filePath(QStringLiteral("vault")));
        auto saver = laboratory();
        await(saver->evaluate());
        QCOMPARE(saver->currentResponse(), std::optional(exhibit()));
        QVERIFY(!saver->isOfflineReferenceExhibit());
        saver->saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));

        // A later run, with the exhibit on screen first: a label that stuck would show.
        auto model = laboratory();
        model->loadOfflineReferenceExhibit();
        if (fromLibrary)
            QVERIFY(model->restoreFromConsoleArtifact(vault.artifacts().first()));
        else
            model->restoreSavedArtifact(model->savedArtifacts().first());
        QCOMPARE(model->currentResponse()->artifact.id(), exhibit().artifact.id());
        QVERIFY(!model->isOfflineReferenceExhibit());

        // And the exhibit saved as the exhibit is the exhibit again.
        saver->loadOfflineReferenceExhibit();
        saver->saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));
        // For the saved list a temporary model reads the settings file again, since `model` took
        // in its list before this second save.
        if (fromLibrary)
            QVERIFY(model->restoreFromConsoleArtifact(vault.artifacts().first()));
        else
            model->restoreSavedArtifact(ViewModel(factory(), settings()).savedArtifacts().first());
        QVERIFY(model->isOfflineReferenceExhibit());
    }

    // Snapshots and saved entries written before the label was kept still restore, their label
    // read from what they hold; so do those whose label is not a flag.
    void snapshotsWithoutALabelAreReadByTheirContent_data()
    {
        QTest::addColumn<bool>("fromLibrary");
        QTest::addColumn<bool>("theExhibit");
        QTest::addColumn<QJsonValue>("label"); // undefined: no label at all
        // An undefined JSON value serves as the mark for "no label", distinct from false and from
        // null, and the test leaves the key out when it sees it.
        const QJsonValue none(QJsonValue::Undefined);
        for (const bool fromLibrary : {true, false}) {
            const QString store =
                fromLibrary ? QStringLiteral("library") : QStringLiteral("saved list");
            QTest::newRow(qPrintable(store + QStringLiteral(": the exhibit, no label")))
                << fromLibrary << true << none;
            QTest::newRow(qPrintable(store + QStringLiteral(": a live valuation, no label")))
                << fromLibrary << false << none;
        }
        // A label that is not a boolean is ignored, and the content decides: this is the exhibit.
        QTest::newRow("library: the exhibit, a label in words")
            << true << true << QJsonValue(QStringLiteral("yes"));
        // A label of true does not suffice either. The content is not the exhibit's, so the
        // valuation counts as live.
        QTest::newRow("library: a live valuation labelled offline")
            << true << false << QJsonValue(true);
    }

    void snapshotsWithoutALabelAreReadByTheirContent()
    {
        QFETCH(bool, fromLibrary);
        QFETCH(bool, theExhibit);
        QFETCH(QJsonValue, label);
        const ComparativeValuationResponseDTO response =
            theExhibit ? exhibit() : variant(QStringLiteral("LIVE"), 9);
        // Written as the console wrote them before: the response alone, or an entry of four keys.
        QJsonObject responseText = ComparativeJSONCodec::encodeValue(response).toObject();
        if (!label.isUndefined())
            responseText.insert(QStringLiteral("offline_reference_exhibit"), label);
        // The entry itself has no label of its own, only the four keys. It is written before the
        // model opens, which then must read it without reporting an error.
        QJsonObject entry{{QStringLiteral("id"), response.artifact.id()},
                          {QStringLiteral("title"), QStringLiteral("OLD")},
                          {QStringLiteral("savedAt"), QStringLiteral("2026-01-02T03:04:05Z")},
                          {QStringLiteral("response"), responseText}};
        settings()->setValue(ViewModel::savedArtifactsKey, Json::writePretty(QJsonArray{entry}));
        const ResearchArtifactEnvelope envelope = ResearchArtifactEnvelope::make(
            ViewModel::laboratoryId, ConsoleDestination::comparativeValuation,
            QStringLiteral("OLD"), QString(),
            QString::fromUtf8(ComparativeJSONCodec::encode(response.artifact.request)),
            QString::fromUtf8(Json::writePretty(responseText)), {});

        ViewModel model(factory(), settings());
        QVERIFY(!model.savedArtifactsError());
        if (fromLibrary) {
            QVERIFY(model.restoreFromConsoleArtifact(envelope));
        } else {
            QCOMPARE(model.savedArtifacts().size(), 1);
            model.restoreSavedArtifact(model.savedArtifacts().first());
        }
        QCOMPARE(model.currentResponse()->artifact.id(), response.artifact.id());
        QCOMPARE(model.isOfflineReferenceExhibit(), theExhibit);
    }

    // A scenario handed to the form (a preset, the exhibit the user loads, a restore) is a new
    // one: what was refused against the old one ends there. What the user types or runs, and the
    // exhibit shown on the screen's arrival, leave the scenario as it is.
    void scenariosHandedToTheForm_data()
    {
        QTest::addColumn<Edit>("step");
        QTest::addColumn<bool>("newScenario");
        QTest::newRow("a preset") << Edit([](ViewModel& model) {
            model.applyPreset(preset(QStringLiteral("hull_call_two_cash_dividends")));
        }) << true;
        QTest::newRow("the exhibit loaded")
            << Edit([](ViewModel& model) { model.loadOfflineReferenceExhibit(); }) << true;
        QTest::newRow("a saved artifact restored") << Edit([](ViewModel& model) {
            model.restoreSavedArtifact(model.savedArtifacts().first());
        }) << true;
        // Captures the fixture for its folder and settings. The snapshot comes from a separate
        // model, so the model under test sees one change of scenario. A failing QVERIFY in here
        // leaves the lambda alone, not the test function.
        QTest::newRow("a library snapshot restored") << Edit([this](ViewModel& model) {
            SavedResearchStore vault(m_folder->filePath(QStringLiteral("vault")));
            ViewModel saver(factory(), settings());
            saver.setCurrentResponse(variant(QStringLiteral("LIB"), 3));
            saver.saveToConsoleLibrary(vault, {});
            QVERIFY(VaultWrites::settle(vault));
            QVERIFY(model.restoreFromConsoleArtifact(vault.artifacts().first()));
        }) << true;
        QTest::newRow("an entry typed")
            << Edit([](ViewModel& model) { model.setStrike(105); }) << false;
        QTest::newRow("a run") << Edit([](ViewModel& model) { await(model.evaluate()); }) << false;
        // This test has no route for the catalogue, so an empty one is set by hand before the
        // arrival is played through.
        QTest::newRow("the exhibit on arrival") << Edit([](ViewModel& model) {
            model.setCapabilities(CapabilitiesResponseDTO{});
            await(model.fillOnArrival());
        }) << false;
    }

    void scenariosHandedToTheForm()
    {
        QFETCH(Edit, step);
        QFETCH(bool, newScenario);
        // Needed by the row that runs a valuation. The service refuses it, which shows that even a
        // failed run leaves the scenario as it was.
        m_service.route("POST", Client::valuationPath,
                        serviceFailure(503, QStringLiteral("maintenance")));
        {
            // Leaves one entry in the settings file for the row that restores from the saved list.
            // The saver's scope ends before the model under test is opened on the same file.
            ViewModel saver(factory(), settings());
            saver.setCurrentResponse(variant(QStringLiteral("SAVED"), 2));
            saver.saveCurrentArtifact();
        }
        auto model = laboratory();
        model->setErrorMessage(QStringLiteral("An error of the scenario before"));
        // The number itself means nothing; the test asks whether it changed, and the spy whether
        // it did so in a single step although a preset sets many entries.
        const quint64 before = model->scenario();
        QSignalSpy changed(model.get(), &ViewModel::scenarioChanged);
        step(*model);
        QCOMPARE(model->scenario() != before, newScenario);
        QCOMPARE(changed.count(), newScenario ? 1 : 0);
        if (newScenario)
            QVERIFY(!model->errorMessage());
    }

    // The window's notice of a restore lasts until the user changes the restored scenario: the
    // laboratory tells the window once, at the first change of the form after the restore.
    void aChangeAfterARestoreEndsItsNotice_data()
    {
        QTest::addColumn<Edit>("change");
        QTest::addColumn<bool>("told");
        QTest::newRow("an entry") << Edit([](ViewModel& model) { model.setStrike(105); }) << true;
        QTest::newRow("an option")
            << Edit([](ViewModel& model) { model.setOptionType(QStringLiteral("call")); }) << true;
        QTest::newRow("a cash row added")
            << Edit([](ViewModel& model) { model.addCashDividendRow(); }) << true;
        QTest::newRow("a study switched off")
            << Edit([](ViewModel& model) { model.setIncludeSurface(false); }) << true;
        QTest::newRow("a preset") << Edit([](ViewModel& model) {
            model.applyPreset(preset(QStringLiteral("european_index_put_with_yield")));
        }) << true;
        // Setting the value the form already holds is no change and must not end the notice.
        QTest::newRow("the same value again")
            << Edit([](ViewModel& model) { model.setStrike(model.strike()); }) << false;
        // The service's address is not part of the scenario that was restored, so changing it
        // leaves the notice up.
        QTest::newRow("another service") << Edit([](ViewModel& model) {
            model.setCustomBaseURLString(QStringLiteral("http://127.0.0.1:9"));
        }) << false;
    }

    void aChangeAfterARestoreEndsItsNotice()
    {
        QFETCH(Edit, change);
        QFETCH(bool, told);
        SavedResearchStore vault(m_folder->filePath(QStringLiteral("vault")));
        // Uses the laboratory around the view model, because the telling to the window happens
        // there. The local name hides the fixture's laboratory() in this function. The callbacks
        // are left empty, as none of them is under test.
        ComparativeValuationLaboratory laboratory(LaboratoryContext{
            .transport = m_transport,
            .authHeaders = {},
            .refreshAccountSession = {},
            .notice = {},
            .filePanels = {},
            .clipboard = {},
            .userDefaults = settings(),
        });
        int tellings = 0;
        laboratory.setDisplayReplacedHandler([&tellings] { ++tellings; });
        ViewModel& model = laboratory.viewModel();

        model.setStrike(90); // no restore yet: nothing to end
        QCOMPARE(tellings, 0);
        model.loadOfflineReferenceExhibit();
        QCOMPARE(tellings, 1); // the exhibit replaced the display
        laboratory.saveSnapshot(vault, {});
        QVERIFY(VaultWrites::settle(vault));
        // Restoring has two steps: the reader turns a snapshot into a function, which is empty if
        // the snapshot cannot be used, and calling that function puts it on display. Both must
        // succeed.
        const Laboratory::SnapshotShowing show =
            laboratory.snapshotReader()(vault.artifacts().first());
        QVERIFY(show && show());
        // Still one telling: the restore does not report itself, or the window would take down the
        // notice it has just put up.
        QCOMPARE(tellings, 1);
        change(model);
        QCOMPARE(tellings, told ? 2 : 1);
        // One telling per restore: after it, an edit says nothing more (and where the change
        // above told nothing, this edit is the first).
        model.setStrike(model.strike() + 1);
        QCOMPARE(tellings, 2);
    }

    void snapshotWithoutTheLatticeEngine()
    {
        SavedResearchStore vault(m_folder->filePath(QStringLiteral("vault")));
        ViewModel model(factory(), settings());
        ComparativeValuationResponseDTO response = exhibit();
        // Removes the lattice engine at index 1, the one the "Amer CRR" figure is taken from. The
        // summary then shows a dash instead of failing or borrowing another engine's value.
        response.artifact.result.engines.removeAt(1);
        // With no exercise style the two titles fall back each in its own way: "Option" in the
        // library and "?" in the saved list.
        response.artifact.request.contractMetadata.exerciseStyle.value.reset();
        model.setCurrentResponse(response);
        model.saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));
        QCOMPARE(vault.artifacts().first().summaryMetrics.value(QStringLiteral("Amer CRR")),
                 QStringLiteral("\u2014"));
        QCOMPARE(vault.artifacts().first().title, QStringLiteral("SYNTH 100 PUT \u00b7 Option"));
        QCOMPARE(model.savedArtifacts().first().title, QStringLiteral("SYNTH 100 PUT \u00b7 ?"));
    }

    void titlesNameTheStrikeAsValued_data()
    {
        QTest::addColumn<double>("strike");
        QTest::addColumn<QString>("heading");
        // A whole strike is written without decimals, and the others with just the digits they
        // need: 97.5 stays 97.5, and 99.99 is not rounded to 100.
        QTest::newRow("whole strike") << 100.0 << QStringLiteral("SYNTH 100 PUT");
        QTest::newRow("half-dollar strike") << 97.5 << QStringLiteral("SYNTH 97.5 PUT");
        QTest::newRow("quarter strike") << 142.25 << QStringLiteral("SYNTH 142.25 PUT");
        QTest::newRow("strike just under a whole") << 99.99 << QStringLiteral("SYNTH 99.99 PUT");
    }

    // A 97.5 strike is a listed contract of its own: the titles must not name the 98 strike.
    void titlesNameTheStrikeAsValued()
    {
        QFETCH(double, strike);
        QFETCH(QString, heading);
        SavedResearchStore vault(m_folder->filePath(QStringLiteral("vault")));
        ViewModel model(factory(), settings());
        ComparativeValuationResponseDTO response = exhibit();
        response.artifact.request.strike = strike;
        model.setCurrentResponse(response);
        model.saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));
        QCOMPARE(vault.artifacts().first().title, heading + QStringLiteral(" \u00b7 American"));
        QCOMPARE(model.savedArtifacts().first().title,
                 heading + QStringLiteral(" \u00b7 american"));
    }

    void aLibraryThatCannotBeWrittenIsNotAnnounced()
    {
        // As with the settings above, a file takes the place of the folder, so the vault beneath
        // it cannot be written.
        const QString blocker = m_folder->filePath(QStringLiteral("vault-file"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        SavedResearchStore vault(blocker + QStringLiteral("/inside"));
        ViewModel model(factory(), settings());
        model.loadOfflineReferenceExhibit();
        QStringList notices;
        model.saveToConsoleLibrary(vault,
                                   [&notices](const QString& text) { notices.append(text); });
        // The write has to be over before the checks: its failure reaches the model when the vault
        // reports back, and until then the missing notice would prove nothing.
        QVERIFY(VaultWrites::settle(vault));
        QVERIFY(notices.isEmpty());
        QVERIFY2(model.errorMessage().value_or(QString()).startsWith(
                     QStringLiteral("Could not save research library: ")),
                 qPrintable(model.errorMessage().value_or(QString())));
        QCOMPARE(model.savedArtifacts().size(), 1); // the local save stands
    }

    void restoringEnvelopesItCannotUse()
    {
        ViewModel model(factory(), settings());
        // The response in this envelope is the exhibit's and perfectly readable. Only its
        // belonging to another laboratory can be the reason for the refusal.
        ResearchArtifactEnvelope envelope = ResearchArtifactEnvelope::make(
            QStringLiteral("derivatives_modeler"), ConsoleDestination::modeler, QStringLiteral("M"),
            QString(), QStringLiteral("{}"), QString::fromUtf8(ComparativeFixtures::exhibitBytes()),
            {});
        QVERIFY(!model.restoreFromConsoleArtifact(envelope));
        envelope.destination = ConsoleDestination::comparativeValuation;
        envelope.responseJSON = QStringLiteral("{}");
        QVERIFY(!model.restoreFromConsoleArtifact(envelope));
        // A refused envelope leaves no trace in the model, not even an error; the return value is
        // all the caller learns.
        QVERIFY(!model.currentResponse() && !model.statusMessage() && !model.errorMessage());
    }
};

// Starts a QCoreApplication, whose event loop the network replies and timers need, without a GUI.
// The generated .moc is included below because the class with Q_OBJECT is declared in a source
// file and not in a header.
QTEST_GUILESS_MAIN(tst_ComparativeValuationViewModel)
#include "tst_ComparativeValuationViewModel.moc"
