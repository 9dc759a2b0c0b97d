#include "Design/ConsoleSegmentedTabButton.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "PositionAttribution/PositionAttributionLaboratory.h"
#include "PositionAttribution/PositionEchoingReplies.h"
#include "PositionAttribution/PositionRecordRendering.h"
#include "PositionAttribution/PositionTestExhibits.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "PositionAttribution/Views/PositionAttributionWorkspaceView.h"
#include "PositionAttribution/Views/PositionEditorSheets.h"
#include "PositionAttribution/Views/PositionShockSlider.h"
#include "SavedResearch/ResearchArtifactEnvelope.h"
#include "support/ConsoleTestWindow.h"
#include "support/FakeResearchService.h"
#include "support/LocaleEntryRows.h"
#include "support/ReplyGate.h"
#include "support/ScriptedFilePanelPresenter.h"
#include "support/TestCoroutines.h"
#include "support/VaultWrites.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// Every request of the position laboratory that can be on its way, met by every kind of thing
// the user can do meanwhile, in the console's window against the loopback service: the reply is
// held until the user has acted, then let go. Each cell says whether the reply is still wanted
// (the busy indicator stays), what the screen shows in the end (the reply's result, the user's
// action's, or what was there before) and what the banners say of it. The same table stands in
// docs/requests-in-flight/Position.md.
using Reply = FakeResearchService::Reply;
using namespace Qt::StringLiterals;

namespace {

using PositionTestExhibits::exhibits;
using PositionTestExhibits::root;

// The exhibit picked first, the one picked meanwhile, the record on its way and the one imported
// meanwhile, and the exhibit of the restored snapshot.
const PresetExhibit& picked()
{
    return exhibits()[0];
}
const PresetExhibit& pickedMeanwhile()
{
    return exhibits()[3];
}
const PositionResearchRecordExport& recordOnItsWay()
{
    return exhibits()[1].exportRecord;
}
const PositionResearchRecordExport& recordImportedMeanwhile()
{
    return exhibits()[3].exportRecord;
}
const PresetExhibit& restored()
{
    return exhibits()[2];
}

const QString presetsPath = root + QStringLiteral("presets");
const QString attributePath = root + QStringLiteral("attribute");
const QString scenariosPath = root + QStringLiteral("scenarios");
const QString replayPath = root + QStringLiteral("replay");
const QString exportPath = root + QStringLiteral("export");

const QString downService = QStringLiteral("http://127.0.0.1:1");
const QString refusedService = QStringLiteral("https://research.example.org");

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void click(QWidget* widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    settle();
}

Reply held(Reply reply, const std::shared_ptr<ReplyGate>& gate)
{
    reply.heldUntil = gate;
    return reply;
}

template <typename T> Reply recordReply(const T& record)
{
    return Reply::text(200, AttributionDateCodec::encodeCompact(record), "application/json");
}

PositionEvolutionReport reportMarked(const QString& kernel)
{
    PositionEvolutionReport report = picked().report;
    report.kernelVersion = kernel;
    return report;
}

ScenarioAnalysisReport scenariosMarked(const QString& kernel)
{
    ScenarioAnalysisReport report = *picked().scenarioReport;
    report.kernelVersion = kernel;
    return report;
}

// A service's preset list: the bundled exhibits under titles and figures of its own.
QList<PresetExhibit> listOf(const QString& service, const QString& kernel)
{
    QList<PresetExhibit> list = exhibits();
    for (PresetExhibit& exhibit : list) {
        exhibit.title += QStringLiteral(" (") + service + u')';
        exhibit.report.kernelVersion = kernel;
        if (exhibit.scenarioReport)
            exhibit.scenarioReport->kernelVersion = kernel;
    }
    return list;
}

Reply listReply(const QString& service, const QString& kernel)
{
    return recordReply(PositionPresetsBundle{QStringLiteral("1.0"), listOf(service, kernel)});
}

// What the JSON export on its way brings, and what every other export brings (a record the
// shelf can read).
const QByteArray& lateExport()
{
    static const QByteArray bytes = AttributionDateCodec::encodePretty(exhibits()[1].exportRecord);
    return bytes;
}

Reply exportReply()
{
    return Reply::text(200, AttributionDateCodec::encodePretty(picked().exportRecord),
                       "application/json");
}

QString digestOf(const PositionResearchRecordExport& record)
{
    return PositionRecordRendering::digestPrefix(record.recordSha256);
}

QString importedNotice(const PositionResearchRecordExport& record)
{
    return QStringLiteral("Imported & SHA-256 verified research record (") + digestOf(record) +
           u')';
}

QString presetNotice(const QString& title)
{
    return QStringLiteral("Loaded preset: ") + title;
}

QString then(const QString& first, const QString& second)
{
    return first + (first.endsWith(u'.') ? QStringLiteral(" ") : QStringLiteral(". ")) + second;
}

QString listKept(const QString& service, const QString& shown)
{
    return QStringLiteral("Connected to ") + service +
           QStringLiteral(": its presets are listed under Presets & Shocks, and ") + shown +
           QStringLiteral(" stays on screen.");
}

QString fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The endpoint sheet on screen, opened with the header's source button.
// The window manager makes the window under a closed sheet active again.
void reactivate(ConsoleTestWindow& console)
{
    console.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&console.window));
}

EndpointConfigSheet* openEndpointSheet(ConsoleTestWindow& console)
{
    click(console.find(QStringLiteral("positionEndpointButton")));
    for (auto* sheet : console.window.findChildren<EndpointConfigSheet*>())
        if (sheet->isVisible())
            return sheet;
    return nullptr;
}

void typeEndpoint(EndpointConfigSheet* sheet, const QString& text)
{
    QVERIFY(sheet);
    auto* field = sheet->findChild<QLineEdit*>(QStringLiteral("endpointURLField"));
    QVERIFY(field);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

void connectTo(ConsoleTestWindow& console, const QString& url)
{
    const QPointer<EndpointConfigSheet> sheet = openEndpointSheet(console);
    QVERIFY(sheet);
    typeEndpoint(sheet, url);
    click(sheet->findChild<QWidget*>(QStringLiteral("confirmEndpointButton")));
    if (!sheet || !sheet->isVisible())
        reactivate(console);
}

// The service has computed the position on screen: its attribution, then its scenarios.
bool computed(const PositionWorkspaceViewModel& lab)
{
    return lab.report() && lab.report()->kernelVersion == QLatin1String("fresh") &&
           lab.scenarioReport() && lab.scenarioReport()->kernelVersion == QLatin1String("fresh");
}

void triggerExport(ConsoleTestWindow& console, const QString& action)
{
    auto* exporting = console.window.findChild<QAction*>(action);
    QVERIFY(exporting);
    exporting->trigger();
}

// The position as a service writes it back in its own words: the underlying in lower case, each
// option's label in capitals, its expiry at the day's close and its strike to 12 digits.
PositionDefinition inItsOwnWords(PositionDefinition position)
{
    position.underlyingSymbol = position.underlyingSymbol.toLower();
    for (PositionLeg& leg : position.legs) {
        const QString caption = leg.displayLabel().toUpper();
        if (auto* option = std::get_if<OptionPositionLeg>(&leg.payload)) {
            option->label = caption;
            option->expirationTimestamp =
                QDateTime(option->expirationTimestamp.toUTC().date(), QTime(23, 59, 59), Qt::UTC);
            option->strike *= 1 + 1e-13;
        }
    }
    return position;
}

// The first option leg a dollar further out.
PositionDefinition strikeMoved(PositionDefinition position)
{
    for (PositionLeg& leg : position.legs)
        if (auto* option = std::get_if<OptionPositionLeg>(&leg.payload)) {
            option->strike += 1;
            break;
        }
    return position;
}

} // namespace

class tst_PositionRepliesInFlight : public QObject
{
    Q_OBJECT

    // The laboratory's service, the one the list on its way comes from, and the one the user
    // connects to meanwhile.
    FakeResearchService m_service;
    FakeResearchService m_second;
    FakeResearchService m_third;
    QTemporaryDir m_files;

    QString savedPath() const { return m_files.filePath(QStringLiteral("exported.json")); }

    // Every service answers at once, but for the first request of the kind on its way.
    void route(const QString& request, const std::shared_ptr<ReplyGate>& gate)
    {
        ConsoleTestWindow::resetService(m_service);
        for (FakeResearchService* service : {&m_second, &m_third}) {
            service->clearRoutes();
            service->clearRequests();
        }
        // The first request of the kind on its way is held and answers "late" (or "replayed");
        // every other one answers at once. Each answer is for the position asked.
        using Handler = FakeResearchService::Handler;
        const auto firstHeld = [&](const QString& kind, bool primary,
                                   std::function<Handler(QString)> answering, const QString& late,
                                   const QString& fresh) -> Handler {
            if (!primary || request != kind)
                return answering(fresh);
            auto asked = std::make_shared<int>(0);
            return [=](const FakeResearchService::Request& sent) {
                const bool first = (*asked)++ == 0;
                Reply reply = answering(first ? late : fresh)(sent);
                if (first)
                    reply.heldUntil = gate;
                return reply;
            };
        };
        const std::function<Handler(QString)> attributing = [](const QString& kernel) {
            return PositionEchoingReplies::attributing(reportMarked(kernel));
        };
        const std::function<Handler(QString)> analysing = [](const QString& kernel) {
            return PositionEchoingReplies::analysing(scenariosMarked(kernel));
        };
        const std::function<Handler(QString)> replaying = [](const QString& kernel) {
            return PositionEchoingReplies::replaying(reportMarked(kernel));
        };
        for (FakeResearchService* service : {&m_service, &m_second, &m_third}) {
            const bool primary = service == &m_service;
            service->routeHandler("POST", attributePath,
                                  firstHeld(QStringLiteral("recompute"), primary, attributing,
                                            QStringLiteral("late"), QStringLiteral("fresh")));
            service->routeHandler("POST", scenariosPath,
                                  firstHeld(QStringLiteral("slider refresh"), primary, analysing,
                                            QStringLiteral("late"), QStringLiteral("fresh")));
            service->routeHandler("POST", replayPath,
                                  firstHeld(QStringLiteral("import replay"), primary, replaying,
                                            QStringLiteral("replayed"),
                                            QStringLiteral("imported")));
            service->routeSequence(
                "POST", exportPath,
                primary && request == QLatin1String("export")
                    ? QList<Reply>{held(Reply::text(200, lateExport(), "application/json"), gate),
                                   exportReply()}
                    : QList<Reply>{exportReply()});
        }
        m_second.routeSequence(
            "GET", presetsPath,
            request == QLatin1String("Connect's list")
                ? QList<Reply>{held(
                                   listReply(QStringLiteral("service 2"), QStringLiteral("listed")),
                                   gate),
                               listReply(QStringLiteral("service 2"),
                                         QStringLiteral("listed again"))}
                : QList<Reply>{listReply(QStringLiteral("service 2"), QStringLiteral("listed"))});
        m_third.route("GET", presetsPath,
                      listReply(QStringLiteral("service 3"), QStringLiteral("listed 3")));
    }

    // Sends the request that is to be on its way; `task` is its task when the view model gives
    // one.
    void send(const QString& request, ConsoleTestWindow& console, PositionWorkspaceViewModel& lab,
              std::optional<QCoro::Task<>>& task)
    {
        if (request == QLatin1String("Connect's list")) {
            task = lab.updateEndpoint(m_second.baseUrl());
            QTRY_COMPARE_WITH_TIMEOUT(m_second.requestCount(presetsPath), 1, 5000);
        } else if (request == QLatin1String("recompute")) {
            task = lab.evaluatePosition();
            QTRY_COMPARE_WITH_TIMEOUT(m_service.requestCount(attributePath), 1, 5000);
        } else if (request == QLatin1String("slider refresh")) {
            // As the spot slider's release does: the refresh goes 180 ms later.
            lab.setSpotShockPct(5);
            lab.scheduleScenarioRefresh();
            QTRY_COMPARE_WITH_TIMEOUT(m_service.requestCount(scenariosPath), 1, 5000);
        } else if (request == QLatin1String("import replay")) {
            task = lab.importJSONData(AttributionDateCodec::encodePretty(recordOnItsWay()),
                                      QStringLiteral("record.json"));
            QTRY_COMPARE_WITH_TIMEOUT(m_service.requestCount(replayPath), 1, 5000);
        } else if (request == QLatin1String("export")) {
            triggerExport(console, QStringLiteral("exportJSONAction"));
            QTRY_COMPARE_WITH_TIMEOUT(m_service.requestCount(exportPath), 1, 5000);
        }
    }

    // What the user does while the request is on its way, up to the moment all it asked for has
    // been answered (only the held reply is still out).
    void act(const QString& action, const QString& request, ConsoleTestWindow& console,
             PositionWorkspaceViewModel& lab, ScriptedFilePanelPresenter& panels)
    {
        if (action == QLatin1String("a leg added")) {
            await(lab.addEquityLeg(QStringLiteral("long"), 100));
        } else if (action == QLatin1String("a checkpoint added")) {
            await(lab.addCheckpoint(QStringLiteral("Later"), 5, 190, 0.40, 0.04, 0));
        } else if (action == QLatin1String("a shock moved")) {
            lab.setVolShiftPts(2.5);
            await(lab.refreshScenariosOnly()); // what the slider's release runs 180 ms later
        } else if (action == QLatin1String("the endpoint field typed")) {
            typeEndpoint(openEndpointSheet(console), QStringLiteral("http://127.0.0.1:9"));
        } else if (action == QLatin1String("a preset picked")) {
            lab.selectPreset(pickedMeanwhile().presetId);
        } else if (action == QLatin1String("Connect to a service that is down")) {
            connectTo(console, downService);
            QTRY_VERIFY_WITH_TIMEOUT(!lab.connectionMode().isLive(), 5000);
        } else if (action == QLatin1String("a record imported")) {
            await(lab.importJSONData(AttributionDateCodec::encodePretty(recordImportedMeanwhile()),
                                     QStringLiteral("other.json")));
        } else if (action == QLatin1String("a snapshot restored")) {
            PositionEvolutionReport report = restored().report;
            report.kernelVersion = QStringLiteral("restored");
            await(console.workspace.restoreArtifact(ResearchArtifactEnvelope::make(
                PositionWorkspaceViewModel::laboratoryId, ConsoleDestination::positionAttribution,
                QStringLiteral("Covered call"), QString(),
                QString::fromUtf8(AttributionDateCodec::encodePretty(restored().request)),
                QString::fromUtf8(AttributionDateCodec::encodePretty(report)), {})));
        } else if (action == QLatin1String("a record shelved")) {
            await(lab.saveCurrentRecordToShelf());
        } else if (action == QLatin1String("Connect")) {
            connectTo(console, m_third.baseUrl());
            QTRY_VERIFY_WITH_TIMEOUT(
                lab.presets() == listOf(QStringLiteral("service 3"), QStringLiteral("listed 3")),
                5000);
        } else if (action == QLatin1String("Connect refused")) {
            connectTo(console, refusedService);
        } else if (action == QLatin1String("the same request again")) {
            repeat(request, console, lab, panels);
        } else if (action == QLatin1String("Ctrl+R")) {
            console.press(Qt::Key_R);
            QTRY_VERIFY_WITH_TIMEOUT(computed(lab), 5000);
        } else if (action == QLatin1String("Ctrl+S")) {
            console.press(Qt::Key_S);
            QTRY_VERIFY_WITH_TIMEOUT(
                console.shownNotice().startsWith(
                    QStringLiteral("Saved Position Attribution snapshot to Research Library")),
                5000);
        } else if (action == QLatin1String("an export")) {
            triggerExport(console, QStringLiteral("exportMarkdownAction"));
            QTRY_COMPARE_WITH_TIMEOUT(panels.suggestedNames.size(), 1, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!fileContent(savedPath()).isEmpty(), 5000);
            settle();
        } else if (action == QLatin1String("leave and come back")) {
            console.press(Qt::Key_1);
            settle();
            console.press(Qt::Key_5);
            settle();
            QVERIFY(console.find(QStringLiteral("positionAttributionWorkspace")));
        } else {
            QFAIL(qPrintable(QStringLiteral("no such action: ") + action));
        }
    }

    void repeat(const QString& request, ConsoleTestWindow& console, PositionWorkspaceViewModel& lab,
                ScriptedFilePanelPresenter& panels)
    {
        if (request == QLatin1String("Connect's list")) {
            connectTo(console, m_second.baseUrl());
            QTRY_VERIFY_WITH_TIMEOUT(lab.presets() == listOf(QStringLiteral("service 2"),
                                                             QStringLiteral("listed again")),
                                     5000);
        } else if (request == QLatin1String("recompute")) {
            click(console.find<ConsoleSegmentedTabButton>(QStringLiteral("Presets & Shocks")));
            click(console.find(QStringLiteral("recomputeButton")));
            QTRY_VERIFY_WITH_TIMEOUT(computed(lab), 5000);
        } else if (request == QLatin1String("slider refresh")) {
            lab.setSpotShockPct(5);
            lab.scheduleScenarioRefresh();
            QTRY_VERIFY_WITH_TIMEOUT(lab.scenarioReport()->kernelVersion == QLatin1String("fresh"),
                                     5000);
        } else if (request == QLatin1String("import replay")) {
            await(lab.importJSONData(AttributionDateCodec::encodePretty(recordOnItsWay()),
                                     QStringLiteral("record.json")));
        } else if (request == QLatin1String("export")) {
            triggerExport(console, QStringLiteral("exportJSONAction"));
            QTRY_COMPARE_WITH_TIMEOUT(panels.suggestedNames.size(), 1, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!fileContent(savedPath()).isEmpty(), 5000);
            settle();
        }
    }

    // Where the reply would show, what it shows: "reply" (the held reply's result), "before" (as
    // the picked exhibit left it), "none" (nothing) or "action" (what the user's action put
    // there).
    QString shownOf(const QString& request, const PositionWorkspaceViewModel& lab) const
    {
        if (request == QLatin1String("export"))
            return fileContent(savedPath()) == QString::fromUtf8(lateExport())
                       ? QStringLiteral("reply")
                       : QStringLiteral("action");
        if (request == QLatin1String("slider refresh")) {
            const auto& scenarios = lab.scenarioReport();
            if (!scenarios)
                return QStringLiteral("none");
            if (scenarios->kernelVersion == QLatin1String("late"))
                return QStringLiteral("reply");
            return scenarios == picked().scenarioReport ? QStringLiteral("before")
                                                        : QStringLiteral("action");
        }
        const QString reply = request == QLatin1String("Connect's list") ? QStringLiteral("listed")
                              : request == QLatin1String("recompute")    ? QStringLiteral("late")
                                                                      : QStringLiteral("replayed");
        if (!lab.report())
            return QStringLiteral("none");
        if (lab.report()->kernelVersion == reply)
            return QStringLiteral("reply");
        return lab.report() == picked().report &&
                       lab.figuresSource() == PositionFiguresSource::bundledPreset
                   ? QStringLiteral("before")
                   : QStringLiteral("action");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        QVERIFY(m_second.start());
        QVERIFY(m_third.start());
        QVERIFY(m_files.isValid());
        QCOMPARE(exhibits().size(), 4);
    }

    // Rows: the request on its way. Columns: what the user does meanwhile. Each cell: whether
    // the reply is still wanted once the user has acted (the busy indicator stays until it
    // comes), what the screen shows where the reply would go once it came, and the status and
    // error banners then. Where the user's own work (an import, a restore, an edit) would be
    // lost, the work stays and the banner says what became of the other.
    void aReplyMeetsWhatTheUserDidMeanwhile_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error"); // how the error banner begins; empty: no error
        // What the error banner also says of what the reply put on screen after the error was
        // raised, the status waiting unseen beneath it: how it ends. Empty: the error says
        // nothing of the status.
        QTest::addColumn<QString>("errorAlsoSays");

        const QString second = m_second.baseUrl();
        const QString third = m_third.baseUrl();
        const QString pickedNotice = presetNotice(picked().title);
        const QString meanwhileNotice = presetNotice(pickedMeanwhile().title);
        const QString listedNotice = presetNotice(picked().title + QStringLiteral(" (service 2)"));
        const QString thirdNotice = presetNotice(picked().title + QStringLiteral(" (service 3)"));
        const QString pickedMeanwhileListed =
            presetNotice(pickedMeanwhile().title + QStringLiteral(" (service 2)"));
        const QString imported = importedNotice(recordOnItsWay());
        const QString importedMeanwhile = importedNotice(recordImportedMeanwhile());
        const QString setAside = QStringLiteral(
            "The import of \"record.json\" was set aside: the position on screen changed while "
            "the service checked it. Import the file again to load it.");
        const QString shelved =
            QStringLiteral("Saved reproducible record SHA-256 ") + digestOf(picked().exportRecord);
        const QString exported = QStringLiteral("Exported exported.json");
        const QString exportedEarlier =
            exported + QStringLiteral(", made from ") +
            PositionWorkspaceViewModel::positionTitle(picked().request) +
            QStringLiteral(" as it stood when the export was chosen.");
        const QString down =
            QStringLiteral("Connect got no answer: could not connect to the server.");
        const QString refused = QStringLiteral("Endpoint blocked by Yarvo security policy: ");

        const auto row = [](const char* request, const char* action, bool wanted, const char* shown,
                            const QString& status, const QString& error = QString(),
                            const QString& errorAlsoSays = QString()) {
            QTest::addRow("%s / %s", request, action)
                << QString::fromUtf8(request) << QString::fromUtf8(action) << wanted
                << QString::fromUtf8(shown) << status << error << errorAlsoSays;
        };

        // Connect's preset list (from the second service), held. It always fills the menu; it
        // puts its exhibit on screen only where the user did nothing to the screen meanwhile,
        // else the banner says where it went and what stays.
        const char* list = "Connect's list";
        row(list, "a leg added", true, "action", listKept(second, QStringLiteral("the position")));
        row(list, "a checkpoint added", true, "action",
            listKept(second, QStringLiteral("the position")));
        row(list, "a shock moved", true, "before",
            then(pickedNotice, listKept(second, QStringLiteral("the position"))));
        row(list, "the endpoint field typed", true, "reply", listedNotice);
        row(list, "a preset picked", true, "reply", pickedMeanwhileListed);
        row(list, "Connect to a service that is down", false, "before", pickedNotice, down);
        row(list, "a record imported", true, "action",
            then(importedMeanwhile,
                 listKept(second, QStringLiteral("the imported research record"))));
        row(list, "a snapshot restored", true, "action",
            listKept(second, QStringLiteral("the restored snapshot")));
        row(list, "a record shelved", true, "reply", shelved);
        row(list, "Connect", false, "action", thirdNotice);
        row(list, "Connect refused", true, "reply", listedNotice, refused, listedNotice);
        row(list, "the same request again", false, "action", listedNotice);
        row(list, "Ctrl+R", true, "action",
            then(pickedNotice, listKept(second, QStringLiteral("the position"))));
        row(list, "Ctrl+S", true, "reply", listedNotice);
        row(list, "an export", true, "reply", exported);
        row(list, "leave and come back", true, "reply", listedNotice);

        // Recompute (the attribution), held. It lands only on the position it was asked for,
        // from the endpoint it was asked of.
        const char* recompute = "recompute";
        row(recompute, "a leg added", false, "action", QString());
        row(recompute, "a checkpoint added", false, "action", QString());
        row(recompute, "a shock moved", true, "reply", pickedNotice);
        row(recompute, "the endpoint field typed", true, "reply", pickedNotice);
        row(recompute, "a preset picked", false, "action", meanwhileNotice);
        row(recompute, "Connect to a service that is down", false, "before", pickedNotice, down);
        row(recompute, "a record imported", false, "action", importedMeanwhile);
        row(recompute, "a snapshot restored", false, "action", QString());
        row(recompute, "a record shelved", true, "reply", shelved);
        row(recompute, "Connect", false, "action", thirdNotice);
        row(recompute, "Connect refused", true, "reply", pickedNotice, refused);
        row(recompute, "the same request again", false, "action", pickedNotice);
        row(recompute, "Ctrl+R", false, "action", pickedNotice);
        row(recompute, "Ctrl+S", true, "reply", pickedNotice);
        row(recompute, "an export", true, "reply", exported);
        row(recompute, "leave and come back", true, "reply", pickedNotice);

        // The spot slider's scenario refresh, sent 180 ms after its release, held. It lands only
        // on the position and shocks it was asked for.
        const char* refresh = "slider refresh";
        row(refresh, "a leg added", false, "action", QString());
        row(refresh, "a checkpoint added", false, "action", QString());
        row(refresh, "a shock moved", false, "action", pickedNotice);
        row(refresh, "the endpoint field typed", true, "reply", pickedNotice);
        row(refresh, "a preset picked", false, "action", meanwhileNotice);
        row(refresh, "Connect to a service that is down", false, "before", pickedNotice, down);
        row(refresh, "a record imported", false, "action", importedMeanwhile);
        // Snapshots keep no analysis and no shocks: the sliders go back to rest and the restored
        // exhibit's own analysis is shown.
        row(refresh, "a snapshot restored", false, "action", QString());
        row(refresh, "a record shelved", true, "reply", shelved);
        row(refresh, "Connect", false, "action", thirdNotice);
        row(refresh, "Connect refused", true, "reply", pickedNotice, refused);
        row(refresh, "the same request again", false, "action", pickedNotice);
        row(refresh, "Ctrl+R", false, "action", pickedNotice);
        row(refresh, "Ctrl+S", true, "reply", pickedNotice);
        row(refresh, "an export", true, "reply", exported);
        row(refresh, "leave and come back", true, "reply", pickedNotice);

        // An imported record's replay, held. The file is the user's work: it loads unless the
        // user's own edit, preset or restore took the screen first, and then the banner says it
        // was set aside. A Connect meanwhile does not lose it.
        const char* replay = "import replay";
        row(replay, "a leg added", false, "action", setAside);
        row(replay, "a checkpoint added", false, "action", setAside);
        row(replay, "a shock moved", true, "reply", imported);
        row(replay, "the endpoint field typed", true, "reply", imported);
        row(replay, "a preset picked", false, "action", then(meanwhileNotice, setAside));
        row(replay, "Connect to a service that is down", true, "reply", imported, down, imported);
        row(replay, "a record imported", false, "action", importedMeanwhile);
        row(replay, "a snapshot restored", false, "action", setAside);
        row(replay, "a record shelved", true, "reply", imported);
        row(replay, "Connect", true, "reply",
            then(imported, listKept(third, QStringLiteral("the imported research record"))));
        row(replay, "Connect refused", true, "reply", imported, refused, imported);
        row(replay, "the same request again", false, "action", imported);
        row(replay, "Ctrl+R", true, "reply", imported);
        row(replay, "Ctrl+S", true, "reply", imported);
        row(replay, "an export", true, "reply", imported);
        row(replay, "leave and come back", true, "reply", imported);

        // The JSON export of the export menu, held. The user waits for that file: it is always
        // written, from the position and shocks it was asked for, and when those are no longer
        // on screen the banner says so beside what is.
        const char* exporting = "export";
        row(exporting, "a leg added", true, "reply", exportedEarlier);
        row(exporting, "a checkpoint added", true, "reply", exportedEarlier);
        row(exporting, "a shock moved", true, "reply", then(pickedNotice, exportedEarlier));
        row(exporting, "the endpoint field typed", true, "reply", exported);
        row(exporting, "a preset picked", true, "reply", then(meanwhileNotice, exportedEarlier));
        row(exporting, "Connect to a service that is down", true, "reply", exported, down);
        row(exporting, "a record imported", true, "reply",
            then(importedMeanwhile, exportedEarlier));
        row(exporting, "a snapshot restored", true, "reply", exportedEarlier);
        row(exporting, "a record shelved", true, "reply", exported);
        row(exporting, "Connect", true, "reply", exported);
        row(exporting, "Connect refused", true, "reply", exported, refused);
        row(exporting, "the same request again", true, "reply", exported);
        row(exporting, "Ctrl+R", true, "reply", exported);
        row(exporting, "Ctrl+S", true, "reply", exported);
        row(exporting, "an export", true, "reply", exported);
        // The screen that asked is gone: the file waits, ready to save from the header.
        row(exporting, "leave and come back", true, "reply", exported);
    }

    void aReplyMeetsWhatTheUserDidMeanwhile()
    {
        QFETCH(QString, request);
        QFETCH(QString, action);
        QFETCH(bool, wanted);
        QFETCH(QString, shown);
        QFETCH(QString, status);
        QFETCH(QString, error);
        QFETCH(QString, errorAlsoSays);

        const auto gate = std::make_shared<ReplyGate>();
        route(request, gate);
        QFile::remove(savedPath());
        auto panels = std::make_shared<ScriptedFilePanelPresenter>();
        panels->saveAnswer = savedPath();
        ConsoleTestWindow console(m_service, panels);
        console.press(Qt::Key_5);
        settle();
        PositionWorkspaceViewModel& lab = console.viewModel<PositionAttributionLaboratory>();
        lab.selectPreset(picked().presetId);

        std::optional<QCoro::Task<>> onItsWay;
        send(request, console, lab, onItsWay);
        QVERIFY(lab.isLoading());
        act(action, request, console, lab, *panels);
        if (QTest::currentTestFailed())
            return;
        // Whether anyone still waits for the reply, as the header shows it.
        QCOMPARE(lab.isLoading(), wanted);
        QCOMPARE(console.find(QStringLiteral("positionBusyIndicator"))->isVisible(), wanted);

        gate->release();
        if (onItsWay) {
            await(std::move(*onItsWay));
        } else if (request == QLatin1String("export") &&
                   (action == QLatin1String("leave and come back") ||
                    action == QLatin1String("the endpoint field typed"))) {
            // The screen that asked went, or a sheet stands over it with the keyboard, while the
            // bytes were on their way: no panel opens when they come; the laboratory keeps them
            // and its header offers to save them.
            QTRY_COMPARE_WITH_TIMEOUT(lab.readyExports().size(), 1, 5000);
            QVERIFY(panels->suggestedNames.isEmpty());
            if (auto* sheet =
                    qobject_cast<EndpointConfigSheet*>(QApplication::activeModalWidget())) {
                // The sheet stays as the user left it until the user closes it.
                QCOMPARE(sheet->findChild<QLineEdit*>(QStringLiteral("endpointURLField"))->text(),
                         QStringLiteral("http://127.0.0.1:9"));
                sheet->reject();
                reactivate(console);
            }
            click(console.find(QStringLiteral("positionSaveReadyExportButton")));
            QTRY_COMPARE_WITH_TIMEOUT(panels->suggestedNames.size(), 1, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(shownOf(request, lab), QStringLiteral("reply"), 5000);
        } else if (request == QLatin1String("export")) {
            const qsizetype panelsAsked = action == QLatin1String("an export") ||
                                                  action == QLatin1String("the same request again")
                                              ? 2
                                              : 1;
            QTRY_COMPARE_WITH_TIMEOUT(panels->suggestedNames.size(), panelsAsked, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(shownOf(request, lab), QStringLiteral("reply"), 5000);
        } else if (wanted) {
            QTRY_VERIFY_WITH_TIMEOUT(!lab.isLoading(), 5000);
        } else {
            QTest::qWait(200); // the reply arrives with nobody waiting for it
        }
        settle();

        QVERIFY(!lab.isLoading());
        QVERIFY(!console.find(QStringLiteral("positionBusyIndicator"))->isVisible());
        QCOMPARE(shownOf(request, lab), shown);
        QTRY_COMPARE_WITH_TIMEOUT(lab.statusBanner().value_or(QString()), status, 5000);
        const QString errorShown = lab.errorMessage().value_or(QString());
        if (error.isEmpty())
            QVERIFY2(errorShown.isEmpty(), qPrintable(errorShown));
        else
            QVERIFY2(errorShown.startsWith(error), qPrintable(errorShown));
        if (!errorAlsoSays.isEmpty())
            QVERIFY2(errorShown.endsWith(u". "_s + errorAlsoSays), qPrintable(errorShown));
        else if (!error.isEmpty() && !status.isEmpty())
            QVERIFY2(!errorShown.contains(status), qPrintable(errorShown));
        QCOMPARE(console.shownBanner(QStringLiteral("positionBanner")),
                 error.isEmpty() ? status : errorShown);
        if (action == QLatin1String("the endpoint field typed") &&
            request != QLatin1String("export")) {
            // The sheet stays as the user left it; the reply changed nothing in it.
            auto* sheet = console.window.findChild<EndpointConfigSheet*>();
            QVERIFY(sheet && sheet->isVisible());
            QCOMPARE(sheet->findChild<QLineEdit*>(QStringLiteral("endpointURLField"))->text(),
                     QStringLiteral("http://127.0.0.1:9"));
            sheet->reject();
        }
    }

    // The status banner tells of the latest thing that did not take the screen (a Connect's list,
    // an export of an earlier position) after the notice that names the position: each such
    // remark takes the place of the one before, which would no longer describe the screen.
    void theBannerKeepsOnlyTheLatestRemark_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("status");

        const QString imported = importedNotice(recordOnItsWay());
        const QString third = m_third.baseUrl();
        QTest::newRow("an import, a Connect, another Connect")
            << QStringList{u"import"_s, u"Connect 2"_s, u"Connect 3"_s}
            << then(imported, listKept(third, u"the imported research record"_s));
        QTest::newRow("an import, a Connect, Ctrl+R, another Connect")
            << QStringList{u"import"_s, u"Connect 2"_s, u"Ctrl+R"_s, u"Connect 3"_s}
            << then(imported, listKept(third, u"the position"_s));
        QTest::newRow("a leg added, a Connect, another Connect")
            << QStringList{u"leg"_s, u"Connect 2"_s, u"Connect 3"_s}
            << listKept(third, u"the position"_s);
    }

    void theBannerKeepsOnlyTheLatestRemark()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, status);
        route(QString(), nullptr); // every service answers at once
        ConsoleTestWindow console(m_service);
        console.press(Qt::Key_5);
        settle();
        PositionWorkspaceViewModel& lab = console.viewModel<PositionAttributionLaboratory>();
        lab.selectPreset(picked().presetId);
        for (const QString& step : steps) {
            if (step == u"import") {
                await(lab.importJSONData(AttributionDateCodec::encodePretty(recordOnItsWay()),
                                         QStringLiteral("record.json")));
            } else if (step == u"leg") {
                await(lab.addEquityLeg(QStringLiteral("long"), 100));
            } else if (step == u"Ctrl+R") {
                // The command Ctrl+R gives (the closed sheet left the window inactive here).
                console.view->consoleActions().refresh()->trigger();
                QTRY_VERIFY_WITH_TIMEOUT(lab.figuresSource() == PositionFiguresSource::liveService,
                                         5000);
                QTRY_VERIFY_WITH_TIMEOUT(!lab.isLoading(), 5000);
            } else {
                FakeResearchService& service = step == u"Connect 2" ? m_second : m_third;
                const QString name = step == u"Connect 2" ? u"service 2"_s : u"service 3"_s;
                const QString kernel = step == u"Connect 2" ? u"listed"_s : u"listed 3"_s;
                connectTo(console, service.baseUrl());
                QTRY_VERIFY_WITH_TIMEOUT(lab.presets() == listOf(name, kernel), 5000);
            }
            settle();
        }
        QCOMPARE(lab.statusBanner().value_or(QString()), status);
        QCOMPARE(console.shownBanner(QStringLiteral("positionBanner")), status);
    }

    // What a reply says it is for (its position's id, underlying and legs, the checkpoints of its
    // history, the engine that valued it and a scenario analysis's anchor) against what was sent:
    // a service's own words land; another position's figures, a history that leaves a checkpoint
    // out, another engine's figures or an analysis from another anchor are refused with what
    // differs, and the screen keeps the figures it showed under the position's name.
    void aReplyIsJudgedByThePositionItSaysItAnswers_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("studied"); // the exhibit whose position is sent
        QTest::addColumn<QString>("echo");
        QTest::addColumn<QString>("difference"); // empty: the reply lands

        const int spy = 1;
        const int tsla = 3;
        const QString nvdaForSpy =
            u"is for another position (position id \"nvda-bull-call-spread-2026-11\", "_s
            u"not \"spy-cash-secured-put-2026-11\""_s;
        const QString threeOfFour =
            u"is for another position (checkpoints t0, t1, t2, not t0, t1, t2, t3)"_s;
        // An id a page long is quoted short: the sentence goes on to name what it differs from.
        const QString pageLongId = u"is for another position (position id \"<b>BOLD</b>"_s +
                                   QString(29, u'S') +
                                   u"\u2026\", not \"spy-cash-secured-put-2026-11\""_s;
        for (const char* request : {"recompute", "slider refresh", "import replay"}) {
            const auto row = [request](const char* name, int studied, const char* echo,
                                       const QString& difference) {
                QTest::addRow("%s / %s", request, name) << QString::fromUtf8(request) << studied
                                                        << QString::fromUtf8(echo) << difference;
            };
            row("the NVDA preset's figures for the SPY put", spy, "other preset", nvdaForSpy);
            row("in the service's own words", spy, "own words", QString());
            row("another position's id a page long", spy, "page-long id", pageLongId);
            row("a strike a dollar off", spy, "strike moved",
                u"is for another position (leg leg_1_put_570 strike 571, not 570)"_s);
            row("computed with another engine", spy, "other engine",
                u"was computed with European BSM v2, not the CRR American Lattice v1 asked"_s);
            if (QByteArray(request) != "slider refresh") // a scenario analysis has no history
                row("three of the TSLA straddle's four checkpoints", tsla, "checkpoint left out",
                    threeOfFour);
            else {
                row("the TSLA straddle in the service's own words", tsla, "own words", QString());
                // The put's anchor at 585 moved by 5 %, as if the shock had been applied to the
                // anchor: a report of another anchor, whatever the shocks it was asked for.
                row("anchored at the shocked spot", spy, "anchor moved",
                    u"starts from another anchor (anchor underlying price 614.25, not 585)"_s);
            }
        }
    }

    void aReplyIsJudgedByThePositionItSaysItAnswers()
    {
        QFETCH(QString, request);
        QFETCH(int, studied);
        QFETCH(QString, echo);
        QFETCH(QString, difference);

        const PresetExhibit& exhibit = exhibits()[studied];
        const auto echoed = [&echo, &exhibit](auto figures, const auto& otherPresets) {
            if (echo == u"other preset")
                figures = otherPresets;
            else if (echo == u"own words")
                figures.position = inItsOwnWords(figures.position);
            else if (echo == u"strike moved")
                figures.position = strikeMoved(figures.position);
            else if (echo == u"page-long id")
                figures.position.positionId = u"<b>BOLD</b>"_s + QString(3000, u'S');
            else if (echo == u"other engine")
                figures.pricingEngine = AttributionPricingEngine::bsmEuropeanV2;
            figures.kernelVersion = u"echo"_s;
            return figures;
        };
        PositionEvolutionReport report = echoed(exhibit.report, picked().report);
        if (echo == u"checkpoint left out")
            report.valuationHistory.removeLast();
        ScenarioAnalysisReport analysis = echoed(*exhibit.scenarioReport, *picked().scenarioReport);
        if (echo == u"own words") { // the anchor at the day's close, its price to 12 digits
            analysis.anchorTimestamp =
                QDateTime(analysis.anchorTimestamp.toUTC().date(), QTime(23, 59, 59), Qt::UTC);
            analysis.anchorUnderlyingPrice *= 1 + 1e-13;
        } else if (echo == u"anchor moved") {
            analysis.anchorUnderlyingPrice = 614.25;
        }
        route(QString(), nullptr);
        m_service.route("POST", attributePath, recordReply(report));
        m_service.route("POST", scenariosPath, recordReply(analysis));
        m_service.route("POST", replayPath,
                        recordReply(ReplayVerificationResponse{u"1.0"_s, true, true, report}));

        ConsoleTestWindow console(m_service);
        console.press(Qt::Key_5);
        settle();
        PositionWorkspaceViewModel& lab = console.viewModel<PositionAttributionLaboratory>();
        // An import is judged against the file's position; the others against the one on screen.
        lab.selectPreset((request == u"import replay" ? pickedMeanwhile() : exhibit).presetId);
        const PositionEvolutionRequest requestBefore = lab.request();
        const auto reportBefore = lab.report();
        const auto scenariosBefore = lab.scenarioReport();
        if (request == u"recompute") {
            await(lab.evaluatePosition());
        } else if (request == u"slider refresh") {
            lab.setSpotShockPct(5);
            await(lab.refreshScenariosOnly());
        } else {
            await(lab.importJSONData(AttributionDateCodec::encodePretty(exhibit.exportRecord),
                                     u"record.json"_s));
        }
        settle();

        const QString errorShown = lab.errorMessage().value_or(QString());
        const bool scenarios = request == u"slider refresh";
        if (difference.isEmpty()) {
            QVERIFY2(errorShown.isEmpty(), qPrintable(errorShown));
            QCOMPARE(scenarios ? lab.scenarioReport()->kernelVersion : lab.report()->kernelVersion,
                     u"echo"_s);
            QCOMPARE(lab.request(), exhibit.request);
            return;
        }
        const QString what = request == u"recompute"        ? u"attribution"_s
                             : request == u"slider refresh" ? u"scenario analysis"_s
                                                            : u"replayed report"_s;
        const QString file = request == u"import replay" ? u"\"record.json\": "_s : QString();
        QVERIFY2(errorShown.startsWith(file + u"The service's "_s + what + u' '),
                 qPrintable(errorShown));
        QVERIFY2(errorShown.contains(difference), qPrintable(errorShown));
        QVERIFY2(errorShown.endsWith(u"; the figures on screen were kept."_s),
                 qPrintable(errorShown));
        QCOMPARE(console.shownBanner(QStringLiteral("positionBanner")), errorShown);
        // The screen keeps the figures it showed, under the name of the position they are of.
        QCOMPARE(lab.request(), requestBefore);
        QCOMPARE(lab.report(), reportBefore);
        QCOMPARE(lab.scenarioReport(), scenariosBefore);
        QCOMPARE(lab.serviceFailure(), std::optional(errorShown.mid(file.size())));
    }

    // The user picks another engine and the service answers with the figures of the engine it
    // had: the reply is refused, naming both engines as the picker does, and the figures on
    // screen stay those of their own engine. A snapshot saved then says in its subtitle and in
    // its parameters the engine its figures were computed with.
    void aReplyOfAnotherEngineLeavesTheSnapshotSayingItsFiguresEngine()
    {
        const auto engineKept = [](auto figures) {
            figures.pricingEngine = AttributionPricingEngine::bsmEuropeanV2;
            figures.kernelVersion = u"kept its engine"_s;
            return figures;
        };
        route(QString(), nullptr);
        m_service.routeHandler(
            "POST", attributePath, [engineKept](const FakeResearchService::Request& sent) {
                return recordReply(engineKept(PositionEchoingReplies::reportFor(
                    AttributionDateCodec::decode<PositionEvolutionRequest>(sent.body),
                    picked().report)));
            });
        m_service.routeHandler(
            "POST", scenariosPath, [engineKept](const FakeResearchService::Request& sent) {
                return recordReply(engineKept(PositionEchoingReplies::scenariosFor(
                    AttributionDateCodec::decode<ScenarioAnalysisRequest>(sent.body),
                    *picked().scenarioReport)));
            });

        ConsoleTestWindow console(m_service);
        console.press(Qt::Key_5);
        settle();
        PositionWorkspaceViewModel& lab = console.viewModel<PositionAttributionLaboratory>();
        lab.selectPreset(picked().presetId);
        QCOMPARE(picked().request.pricingEngine, AttributionPricingEngine::bsmEuropeanV2);
        const auto reportBefore = lab.report();
        click(console.find<ConsoleSegmentedTabButton>(QStringLiteral("Presets & Shocks")));
        auto* engine = console.find<QComboBox>(u"pricingEnginePicker"_s);
        QVERIFY(engine && engine->isVisible());
        engine->setFocus();
        QTest::keyClick(engine, Qt::Key_Down);
        QTest::keyClick(engine, Qt::Key_Return);
        QCOMPARE(engine->currentText(), u"CRR American Lattice v1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(lab.errorMessage() && !lab.isLoading(), 10000);
        settle();

        const QString refused = u"The service's attribution was computed with European BSM v2, "_s
                                u"not the CRR American Lattice v1 asked; the figures on screen "_s
                                u"were kept."_s;
        QCOMPARE(lab.errorMessage(), std::optional(refused));
        QCOMPARE(console.shownBanner(QStringLiteral("positionBanner")), refused);
        QCOMPARE(lab.report(), reportBefore);
        // The picker keeps the engine asked for; the kept figures name their own.
        QCOMPARE(lab.staleReportNotice(),
                 std::optional(u"These figures were computed with European BSM v2; CRR American "_s
                               u"Lattice v1, on the Pricing Engine picker, has not been computed "_s
                               u"yet."_s));

        console.press(Qt::Key_S);
        QVERIFY(VaultWrites::settle(console.workspace.savedResearchStore()));
        const ResearchArtifactEnvelope snapshot =
            console.workspace.savedResearchStore().artifacts().value(0);
        const auto parameters = AttributionDateCodec::decode<PositionEvolutionRequest>(
            snapshot.parametersJSON.toUtf8());
        const auto figures =
            AttributionDateCodec::decode<PositionEvolutionReport>(snapshot.responseJSON.toUtf8());
        QCOMPARE(parameters.pricingEngine, AttributionPricingEngine::bsmEuropeanV2);
        QCOMPARE(figures.pricingEngine, parameters.pricingEngine);
        QVERIFY2(snapshot.subtitle.contains(u" \u00b7 bsm_european_v2"_s),
                 qPrintable(snapshot.subtitle));
    }

    // While a shock's scenario analysis waits for the slider's short pause and is on its way,
    // the sliders already show the new shocks over the figures of the old ones: the notice over
    // the figures names the shocks they were computed for, as the previous result, until the new
    // analysis replaces them. One that never comes leaves the figures said to be of their shocks.
    void aShockOnItsWayLabelsTheScenariosAsThePreviousResult_data()
    {
        QTest::addColumn<double>("startingSpot"); // the spot shock analysed before
        QTest::addColumn<QString>("control");     // the slider keyed, or the Reset button
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("onItsWay"); // the notice while the analysis is coming
        QTest::addColumn<QString>("after");    // the notice once it came or failed; empty: none
        QTest::addColumn<QString>("locale");   // the user's; the notice writes numbers in it

        const auto previous = [](const char* shown, const char* set) {
            return u"Previous result: the scenario analysis with "_s + QString::fromUtf8(shown) +
                   u" stays on screen until the analysis with "_s + QString::fromUtf8(set) +
                   u" arrives."_s;
        };
        QTest::newRow("the spot slider keyed")
            << 0.0 << u"spotShockSlider"_s << false
            << previous("every shock at 0", "Spot Shock +0.5%") << QString() << u"en_US"_s;
        QTest::newRow("the volatility slider keyed")
            << 0.0 << u"volShiftSlider"_s << false
            << previous("every shock at 0", "Volatility Shift +0.5 pts") << QString() << u"en_US"_s;
        QTest::newRow("the elapsed time slider keyed, over a spot shock")
            << 5.0 << u"elapsedDaysSlider"_s << false
            << previous("Spot Shock +5.0%", "Spot Shock +5.0%, Elapsed Time 1.0 d") << QString()
            << u"en_US"_s;
        QTest::newRow("Reset Shocks")
            << 5.0 << u"resetShocksButton"_s << false
            << previous("Spot Shock +5.0%", "every shock at 0") << QString() << u"en_US"_s;
        QTest::newRow("the spot slider keyed, its analysis failing")
            << 0.0 << u"spotShockSlider"_s << true
            << previous("every shock at 0", "Spot Shock +0.5%")
            << u"Shown: the scenario analysis with every shock at 0; the shocks on the sliders "_s
               u"(Spot Shock +0.5%) have not been analysed yet."_s
            << u"en_US"_s;
        // The sliders and the notice write the shocks as the form's fields write numbers.
        QTest::newRow("the spot slider keyed, under de_DE")
            << 7.0 << u"spotShockSlider"_s << false
            << previous("Spot Shock +7,0%", "Spot Shock +7,5%") << QString() << u"de_DE"_s;
    }

    void aShockOnItsWayLabelsTheScenariosAsThePreviousResult()
    {
        QFETCH(double, startingSpot);
        QFETCH(QString, control);
        QFETCH(bool, fails);
        QFETCH(QString, onItsWay);
        QFETCH(QString, after);
        QFETCH(QString, locale);

        const LocaleEntryRows::DefaultLocale userLocale(locale);
        route(QString(), nullptr); // every reply at once, until the one of the row
        ConsoleTestWindow console(m_service);
        console.press(Qt::Key_5);
        settle();
        PositionWorkspaceViewModel& lab = console.viewModel<PositionAttributionLaboratory>();
        lab.selectPreset(picked().presetId);
        if (startingSpot != 0) {
            lab.setSpotShockPct(startingSpot);
            await(lab.refreshScenariosOnly());
        }
        const std::optional<ScenarioAnalysisReport> before = lab.scenarioReport();
        QVERIFY(before);
        const auto gate = std::make_shared<ReplyGate>();
        const auto late = PositionEchoingReplies::analysing(scenariosMarked(u"late"_s));
        m_service.routeHandler(
            "POST", scenariosPath, [gate, fails, late](const FakeResearchService::Request& sent) {
                Reply reply =
                    fails ? Reply::json(500, QJsonObject{{u"error"_s, u"stress grid down"_s}})
                          : late(sent);
                reply.heldUntil = gate;
                return reply;
            });
        const int askedBefore = m_service.requestCount(scenariosPath);

        click(console.find<ConsoleSegmentedTabButton>(QStringLiteral("Presets & Shocks")));
        QWidget* moved = console.find(control);
        QVERIFY2(moved && moved->isVisible(), qPrintable(control));
        if (auto* slider = moved->findChild<QSlider*>()) {
            slider->setFocus();
            QTest::keyClick(slider, Qt::Key_Right); // one step, and the slider's pause begins
            // The slider's own label says the shock as the notice quotes it.
            const auto* shockSlider = qobject_cast<PositionShockSlider*>(moved);
            QVERIFY(shockSlider);
            QVERIFY2(onItsWay.contains(u' ' + shockSlider->valueText() + u' '),
                     qPrintable(shockSlider->valueText()));
        } else {
            click(moved);
        }
        click(console.find<ConsoleSegmentedTabButton>(QStringLiteral("Scenarios & Stress")));
        // Waiting for the pause or on its way: the figures are the previous ones, and say so.
        QCOMPARE(console.shownBanner(QStringLiteral("scenarioShocksNotice")), onItsWay);
        QTRY_COMPARE_WITH_TIMEOUT(m_service.requestCount(scenariosPath), askedBefore + 1, 5000);
        QCOMPARE(lab.scenarioReport(), before);
        QCOMPARE(console.shownBanner(QStringLiteral("scenarioShocksNotice")), onItsWay);

        gate->release();
        QTRY_VERIFY_WITH_TIMEOUT(!lab.isLoading(), 5000);
        settle();
        QCOMPARE(lab.scenarioReport()->kernelVersion, fails ? before->kernelVersion : u"late"_s);
        QCOMPARE(console.shownBanner(QStringLiteral("scenarioShocksNotice")), after);
    }

    // An export whose bytes come while another laboratory is in front, the keyboard in one of its
    // fields: no save panel opens there, so the user's typing stays in the field. Back in the
    // position laboratory the banner says the file is ready to save, and the header's button
    // opens the panel.
    void exportBytesWaitWhileAnotherLaboratoryIsInFront_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("laboratoryKey");
        QTest::addColumn<QString>("section"); // the tab of the laboratory that holds the field
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");

        QTest::newRow("Markdown, the modeler's spot field")
            << u"exportMarkdownAction"_s << u"md"_s << int(Qt::Key_2) << QString()
            << u"underlyingSpotField"_s << u"145"_s;
        QTest::newRow("CSV, the comparative strike field")
            << u"exportCSVAction"_s << u"csv"_s << int(Qt::Key_3) << u"Parameters & Presets"_s
            << u"comparativeStrikeField"_s << u"110"_s;
    }

    void exportBytesWaitWhileAnotherLaboratoryIsInFront()
    {
        QFETCH(QString, action);
        QFETCH(QString, extension);
        QFETCH(int, laboratoryKey);
        QFETCH(QString, section);
        QFETCH(QString, field);
        QFETCH(QString, typed);

        route(QString(), nullptr);
        const auto gate = std::make_shared<ReplyGate>();
        const QByteArray bytes = "record_type,id\ncheckpoint,t0\n";
        m_service.route("POST", exportPath, held(Reply::text(200, bytes, "text/plain"), gate));
        QFile::remove(savedPath());
        auto panels = std::make_shared<ScriptedFilePanelPresenter>();
        panels->saveAnswer = savedPath();
        ConsoleTestWindow console(m_service, panels);
        console.press(Qt::Key_5);
        settle();
        PositionWorkspaceViewModel& lab = console.viewModel<PositionAttributionLaboratory>();
        lab.selectPreset(picked().presetId);
        triggerExport(console, action);
        QTRY_COMPARE_WITH_TIMEOUT(m_service.requestCount(exportPath), 1, 5000);

        console.press(Qt::Key(laboratoryKey));
        settle();
        if (!section.isEmpty()) {
            for (auto* strip : console.window.findChildren<ConsoleSegmentedTabStrip*>())
                for (const ConsoleSegmentedTab& tab : strip->tabs())
                    if (tab.title == section && strip->isVisible())
                        click(strip->buttonFor(tab.id));
        }
        auto* typing = console.find<QLineEdit>(field);
        QVERIFY2(typing && typing->isVisible(), qPrintable(field));
        typing->setFocus();
        typing->selectAll();
        gate->release();
        QTRY_COMPARE_WITH_TIMEOUT(lab.readyExports().size(), 1, 5000);
        settle();
        QVERIFY2(panels->suggestedNames.isEmpty(), "no save panel opens over another laboratory");
        QTest::keyClicks(typing, typed);
        QCOMPARE(typing->text(), typed);
        QTest::keyClick(typing, Qt::Key_Return);
        QVERIFY(panels->suggestedNames.isEmpty());
        QVERIFY(!QFile::exists(savedPath()));

        console.press(Qt::Key_5);
        settle();
        const QString name = picked().request.position.positionId + u'.' + extension;
        QVERIFY2(console.shownBanner(QStringLiteral("positionBanner"))
                     .contains(name + u" is ready to save"_s),
                 qPrintable(console.shownBanner(QStringLiteral("positionBanner"))));
        auto* save = console.find<QToolButton>(QStringLiteral("positionSaveReadyExportButton"));
        QVERIFY(save && save->isVisible());
        QCOMPARE(save->text(), u"Save "_s + name + u'\u2026');
        click(save);
        QTRY_COMPARE_WITH_TIMEOUT(fileContent(savedPath()).toUtf8(), bytes, 5000);
        QCOMPARE(panels->suggestedNames, QStringList{name});
        QVERIFY(lab.readyExports().isEmpty());
        QVERIFY(!save->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(lab.statusBanner().value_or(QString()),
                                  u"Exported exported.json"_s, 5000);
    }

    // An export whose bytes come while something over the laboratory itself holds the keyboard:
    // one of its sheets, with the keyboard in the sheet's first field, its export menu, or
    // another window. No save panel opens over it: the user's typing stays where it was, and the
    // file waits, ready to save, until the user chooses to save it.
    void exportBytesWaitWhileASheetMenuOrWindowIsOpen_data()
    {
        QTest::addColumn<QString>("over"); // a sheet's opener, "menu" or "window"
        QTest::addColumn<QString>("section"); // the tab that shows the opener

        QTest::newRow("the Add Leg sheet")
            << u"addLegButton"_s << PositionAttributionWorkspaceView::tabTitle(
                                        PositionAttributionWorkspaceView::LabTab::records);
        QTest::newRow("the Add Checkpoint sheet")
            << u"addCheckpointButton"_s << PositionAttributionWorkspaceView::tabTitle(
                                               PositionAttributionWorkspaceView::LabTab::records);
        QTest::newRow("the endpoint sheet") << u"positionEndpointButton"_s << QString();
        QTest::newRow("the export menu") << u"menu"_s << QString();
        QTest::newRow("another window active") << u"window"_s << QString();
    }

    void exportBytesWaitWhileASheetMenuOrWindowIsOpen()
    {
        QFETCH(QString, over);
        QFETCH(QString, section);

        route(QString(), nullptr);
        const auto gate = std::make_shared<ReplyGate>();
        const QByteArray bytes = "# Position summary\n";
        m_service.route("POST", exportPath, held(Reply::text(200, bytes, "text/plain"), gate));
        QFile::remove(savedPath());
        auto panels = std::make_shared<ScriptedFilePanelPresenter>();
        panels->saveAnswer = savedPath();
        ConsoleTestWindow console(m_service, panels);
        console.press(Qt::Key_5);
        settle();
        PositionWorkspaceViewModel& lab = console.viewModel<PositionAttributionLaboratory>();
        lab.selectPreset(picked().presetId);
        triggerExport(console, u"exportMarkdownAction"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_service.requestCount(exportPath), 1, 5000);
        if (!section.isEmpty())
            for (auto* strip : console.window.findChildren<ConsoleSegmentedTabStrip*>())
                for (const ConsoleSegmentedTab& tab : strip->tabs())
                    if (tab.title == section && strip->isVisible())
                        click(strip->buttonFor(tab.id));

        // Where the user's keys go meanwhile: a sheet's first field, or a field of its own window.
        QPointer<QLineEdit> typing;
        QWidget elsewhere;
        auto* menuButton = console.find<QToolButton>(u"exportResearchMenu"_s);
        QVERIFY(menuButton);
        if (over == u"window") {
            typing = new QLineEdit(&elsewhere);
            elsewhere.show();
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        } else if (over == u"menu") {
            menuButton->menu()->popup(menuButton->mapToGlobal(menuButton->rect().bottomLeft()));
            QTRY_VERIFY(QApplication::activePopupWidget() == menuButton->menu());
        } else {
            click(console.find(over));
            QWidget* sheet = nullptr;
            QTRY_VERIFY((sheet = QApplication::activeModalWidget()) != nullptr);
            typing = sheet->findChild<QLineEdit*>();
        }
        if (over != u"menu") {
            QVERIFY(typing);
            typing->setFocus();
            typing->end(false);
        }
        const QString before = typing ? typing->text() : QString();

        gate->release();
        QTRY_COMPARE_WITH_TIMEOUT(lab.readyExports().size(), 1, 5000);
        settle();
        QVERIFY2(panels->suggestedNames.isEmpty(), "a save panel opened over the user's work");
        if (typing) {
            QTest::keyClicks(typing, u" X"_s);
            QCOMPARE(typing->text(), before + u" X"_s);
        }
        QVERIFY(panels->suggestedNames.isEmpty());
        QVERIFY(!QFile::exists(savedPath()));

        // Back over the laboratory, the file waits for the user.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        if (QWidget* sheet = QApplication::activeModalWidget())
            QTest::keyClick(sheet, Qt::Key_Escape);
        elsewhere.hide();
        console.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&console.window));
        const QString name = picked().request.position.positionId + u".md"_s;
        QVERIFY2(console.shownBanner(QStringLiteral("positionBanner"))
                     .contains(name + u" is ready to save"_s),
                 qPrintable(console.shownBanner(QStringLiteral("positionBanner"))));
        auto* save = console.find<QToolButton>(QStringLiteral("positionSaveReadyExportButton"));
        QVERIFY(save && save->isVisible());
        click(save);
        QTRY_COMPARE_WITH_TIMEOUT(fileContent(savedPath()).toUtf8(), bytes, 5000);
        QCOMPARE(panels->suggestedNames, QStringList{name});
    }
};

QTEST_MAIN(tst_PositionRepliesInFlight)
#include "tst_PositionRepliesInFlight.moc"
