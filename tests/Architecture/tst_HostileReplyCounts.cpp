/*
 * Feeds oversized but well-formed JSON lists to the consoles' clients and checks two things: the
 * exact sentence the user gets, and how far the process grows while reading. Each data row names a
 * reader, a body and the expected text. The test routes the body to the path that reader asks for,
 * runs the client through outcome() and compares. The row builders and the expected counts share
 * one size formula, so the two must change together. Memory is the peak since a reset, less what
 * was resident just before the call.
 */
#include "ComparativeValuation/ComparativeValuationClient.h"
#include "DerivativesModeler/LiveNativeModelerClient.h"
#include "DerivativesModeler/ModelerPresets.h"
#include "Identity/ConsoleIdentityStore.h"
#include "Intelligence/LiveNativeIntelligenceClient.h"
#include "NimboLaboratory/NimboLabClient.h"
#include "Platform/HttpTransport.h"
#include "PositionAttribution/HTTPPositionAttributionClient.h"
#include "support/EventLoopTurns.h"
#include "support/FakeResearchService.h"
#include "support/InMemorySecretStorage.h"
#include "support/ProcessMemory.h"
#include "support/TestCoroutines.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Just under the transport's 32 MB cap: every reply here is one the transport accepts.
constexpr qsizetype replyBytes = 30 * 1024 * 1024;
// What the reply may cost the process at its peak, the bytes in flight included.
constexpr qint64 mostGrowthBytes = 320LL * 1024 * 1024;

// `<before>item,item,...<after>` with as many items as the reply size takes.
QByteArray listReply(const QByteArray& before, const QByteArray& item, const QByteArray& after)
{
    // Each item costs its own length plus a comma, and the division rounds down, so the body
    // always ends below replyBytes. With "{}" in the engines row, 15 bytes frame the list and each
    // item takes 3: (31457280 - 15) / 3 = 10485755 items.
    const qsizetype count = (replyBytes - before.size() - after.size()) / (item.size() + 1);
    return before + (item + ',').repeated(count - 1) + item + after;
}

// Repeats the count of listReply, because the assistant's sentence quotes how many items came. For
// the follow-up row, 53 framing bytes and 7 per item give (31457280 - 53) / 7 = 4493889. If the
// two formulas drift apart, the assistant rows fail on the number alone.
qsizetype itemsOf(const QByteArray& before, const QByteArray& item, const QByteArray& after)
{
    return (replyBytes - before.size() - after.size()) / (item.size() + 1);
}

// A hundred surfaces of 200 by 200 points: each list within its limit, four million values.
QByteArray manySurfaces()
{
    // 199 repeats with a comma and a last value without one make 200. A row is then 401 bytes and
    // a trace about 80 KB, so the hundred traces come to some 8 MB, far below the byte cap: only
    // the total count of values can stop this body.
    const QByteArray row = '[' + QByteArray("1,").repeated(199) + "1]";
    const QByteArray trace =
        "{\"type\": \"surface\", \"z\": [" + (row + ',').repeated(199) + row + "]}";
    return "{\"interactive_plot\": {\"data\": [" + (trace + ',').repeated(99) + trace + "]}}";
}

// Picks both the client that outcome() runs and the route the body is served on.
enum class Reader
{
    assistant,
    modeler,
    comparative,
    forecast,
    position,
    account,
};

struct Route
{
    QByteArray method;
    QString path;
};

// The method and path must be those the client really requests, or the service never hands out the
// row's body. The switch has no default, so a compiler that warns about unhandled enumerators
// points at a reader added without a route; the last return only serves values outside the enum.
Route routeOf(Reader reader)
{
    switch (reader) {
    case Reader::assistant:
        return {"POST", u"/api/intelligence/chat"_s};
    case Reader::modeler:
        return {"POST", u"/api/modeler/generate"_s};
    case Reader::comparative:
        return {"GET", u"/api/research/v1/comparative-valuation/capabilities"_s};
    case Reader::forecast:
        return {"GET", u"/api/nimbo/lab/catalog"_s};
    case Reader::position:
        return {"GET", u"/api/v1/research/positions/presets"_s};
    case Reader::account:
        return {"POST", u"/api/auth/passkey/session"_s};
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Reader)

// Replies under the byte cap that hold far more items than any answer: each laboratory's real
// client reads them from the loopback service, and each says what it cut or refused, while the
// window's loop turns and the process stays within a few hundred megabytes.
class tst_HostileReplyCounts : public QObject
{
    Q_OBJECT

    HttpTransport m_transport;
    FakeResearchService m_service;

    // What the user is told of the reply: the failure's sentence, or what the answer says it
    // could not read.
    QString outcome(Reader reader);

private slots:
    void initTestCase() { QVERIFY(m_service.start()); }
    void repliesOverTheirCounts_data();
    void repliesOverTheirCounts();
};

// Runs one client call to its end and folds the result into a single string, whichever way the
// client reports it: by exception, by the answer's own list or by a banner. A client that accepts
// the reply in silence yields "(no failure)", which matches no row.
QString tst_HostileReplyCounts::outcome(Reader reader)
{
    const QString base = m_service.baseUrl();
    try {
        switch (reader) {
        case Reader::assistant: {
            LiveNativeIntelligenceClient client(m_transport, base);
            const IntelligenceResponse answer =
                await(client.chat(u"Why?"_s, std::nullopt, AuthHeaders()));
            // The assistant shortens its lists instead of failing, so its message alone would not
            // prove the cut. These sizes are checked first, and a breach returns a text that no
            // row expects.
            if (answer.suggestedFollowups.size() > 100 || answer.citations.size() > 500)
                return u"more was kept than the limits allow"_s;
            return answer.unreadableParts.join(u' ');
        }
        case Reader::modeler: {
            LiveNativeModelerClient client(m_transport, base);
            await(client.generateSurface(u"x"_s, ModelerPerspective::time,
                                         ModelerPresets::all().first().inputs, AuthHeaders()));
            break;
        }
        case Reader::comparative: {
            URLSessionComparativeValuationClient client(m_transport, QUrl(base));
            await(client.fetchCapabilities());
            break;
        }
        case Reader::forecast: {
            NimboLabHTTPClient client(m_transport, base, false);
            await(client.fetchCatalog());
            break;
        }
        case Reader::position: {
            HTTPPositionAttributionClient client(m_transport, QUrl(base));
            await(client.fetchPresets());
            break;
        }
        case Reader::account: {
            ConsoleIdentityStore store(base, std::make_shared<InMemorySecretStorage>(),
                                       m_transport);
            // The store's failure is read from its banner after the call, not caught as an
            // exception.
            await(store.recoverWithPassKey(u"yrv_pass_typed"_s));
            return store.errorBanner().value_or(u"(no failure)"_s);
        }
        }
    } catch (const std::exception& error) {
        return ConsoleError::describe(error);
    }
    return u"(no failure)"_s;
}

void tst_HostileReplyCounts::repliesOverTheirCounts_data()
{
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("told");

    const QByteArray followupsBefore = "{\"answer\": \"Iron condor.\", \"suggested_followups\": [";
    QTest::newRow("assistant: follow-up questions")
        << Reader::assistant << listReply(followupsBefore, "\"Why?\"", "]}")
        << u"\u201csuggested_followups\u201d holds %1 follow-up questions; only the first 100 were "
           "read."_s.arg(itemsOf(followupsBefore, "\"Why?\"", "]}"));
    const QByteArray citationsBefore = "{\"answer\": \"Iron condor.\", \"citations\": [";
    QTest::newRow("assistant: citations")
        << Reader::assistant << listReply(citationsBefore, "{\"title\": \"S\"}", "]}")
        << u"\u201ccitations\u201d holds %1 citations; only the first 500 were read."_s.arg(
               itemsOf(citationsBefore, "{\"title\": \"S\"}", "]}"));
    QTest::newRow("modeler: surface rows")
        << Reader::modeler
        << listReply("{\"interactive_plot\": {\"data\": [{\"type\": \"surface\", \"z\": [", "[1]",
                     "]}]}}")
        << u"The modeler service's reply could not be read: More than 200 surface points, the "
           "most the console reads (at interactive_plot.data[0].z)."_s;
    // Every list here is within its own limit, so the expected sentence comes from the limit on
    // values in the whole document: 100 x 200 x 200 = 4000000 against 1000000.
    QTest::newRow("modeler: values in all, every list within its limit")
        << Reader::modeler << manySurfaces()
        << u"The modeler service's reply could not be read: The document holds more than "
           "1000000 values, more than any answer the console reads."_s;
    QTest::newRow("comparative: engines")
        << Reader::comparative << listReply("{\"engines\": [", "{}", "]}")
        << u"Failed to decode server payload: More than 100 engines, the most the console reads "
           "(at engines)."_s;
    QTest::newRow("forecast: datasets")
        << Reader::forecast << listReply("{\"datasets\": [", "{}", "]}")
        << u"Could not decode server response: More than 200 datasets, the most the console "
           "reads (at datasets)."_s;
    // The long list sits inside the first preset, so the expected path must carry the index as
    // well as the keys.
    QTest::newRow("position: checkpoints of a preset")
        << Reader::position
        << listReply("{\"presets\": [{\"request\": {\"checkpoints\": [", "{}", "]}}]}")
        << u"Could not decode server response: More than 2000 checkpoints, the most the console "
           "reads (at presets[0].request.checkpoints)."_s;
    QTest::newRow("position: legs") << Reader::position
                                    << listReply("{\"presets\": [{\"request\": {\"position\": "
                                                 "{\"legs\": [",
                                                 "{}", "]}}}]}")
                                    << u"Could not decode server response: More than 200 legs, the "
                                       "most the console reads (at "
                                       "presets[0].request.position.legs)."_s;
    QTest::newRow("account: identities")
        << Reader::account << listReply("{\"identities\": [", "{}", "]}")
        << u"Could not decode server response: More than 100 identities, the most the console "
           "reads (at identities)."_s;
}

void tst_HostileReplyCounts::repliesOverTheirCounts()
{
    QFETCH(Reader, reader);
    QFETCH(QByteArray, body);
    QFETCH(QString, told);
    // A larger body would meet the transport's cap first, and the row would no longer reach the
    // reader's own limits.
    QVERIFY2(body.size() <= replyBytes, "the reply must be one the transport accepts");
    const Route route = routeOf(reader);
    m_service.route(route.method, route.path,
                    FakeResearchService::Reply::text(200, body, "application/json"));
    body.clear(); // the service holds its copy

    // The peak is reset before the baseline is read; otherwise the memory used to build the bodies
    // or to run earlier rows would count as growth.
    if (!ProcessMemory::resetPeak())
        QSKIP("the kernel does not let this process reset its peak memory");
    const qint64 residentBefore = ProcessMemory::residentBytes();
    QString said;
    {
        // The block confines the counter to the call. A reader that parsed the whole body without
        // letting the loop turn would leave the count at zero.
        const EventLoopTurns loop;
        said = outcome(reader);
        QVERIFY2(loop.turns() > 0, "the window's loop must turn while the reply is read");
    }
    const qint64 peakGrowth = ProcessMemory::peakResidentBytes() - residentBefore;
    // The route goes before the comparisons, because a failed QCOMPARE returns from the function
    // at once and would leave the route to the next row.
    m_service.clearRoutes();

    QCOMPARE(said, told);
#ifndef __SANITIZE_ADDRESS__ // AddressSanitizer keeps freed memory in quarantine
    // The shift by 20 turns bytes into megabytes for the message; the limit itself is compared in
    // bytes.
    QVERIFY2(peakGrowth <= mostGrowthBytes,
             qPrintable(u"the process grew by %1 MB at its peak"_s.arg(peakGrowth >> 20)));
#else
    Q_UNUSED(peakGrowth);
#endif
}

QTEST_GUILESS_MAIN(tst_HostileReplyCounts)
#include "tst_HostileReplyCounts.moc"
