/*
 * Drives the comparative valuation screen with real clicks and key presses against a fake HTTP
 * service, and checks both what the widgets show and what the view model holds. A test first
 * routes its replies, or gives the model a catalogue so that none is requested, and then calls
 * screen(), because showing the screen starts its start-up task. The service, transport, model,
 * file panel and screen are members shared with the helpers; the model and its folder are made
 * anew for each test. Replies that must stay in flight are held by a delay or by a gate the test
 * opens.
 */
#include "ComparativeFixtures.h"
#include "ComparativeValuation/ComparativeJSONCodec.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"
#include "ComparativeValuation/Views/ComparativeEngineCard.h"
#include "ComparativeValuation/Views/ComparativeValuationWorkspaceView.h"
#include "Design/ConsoleBadge.h"
#include "Design/ConsoleBannerArea.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleFieldMessage.h"
#include "Design/ConsoleFieldRefusals.h"
#include "Design/ConsoleLook.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsoleSegmentedTabButton.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Platform/HttpTransport.h"
#include "Platform/LocaleNumberEntry.h"
#include "SavedResearch/SavedResearchStore.h"
#include "support/FakeResearchService.h"
#include "support/HostileFiles.h"
#include "support/LocaleEntryRows.h"
#include "support/ReplyGate.h"
#include "support/ScriptedFilePanelPresenter.h"
#include "support/ShownToolTip.h"
#include "support/TestCoroutines.h"
#include "support/VaultWrites.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using Reply = FakeResearchService::Reply;
using Client = URLSessionComparativeValuationClient;
// What a service changes in its echo of the request it was sent.
using EchoChange = std::function<void(ComparativeDomainRequestDTO&)>;
// The data tables carry values as metatypes, so a std::function needs this declaration before
// QTest::addColumn and QFETCH accept it. It stands at global scope, outside the unnamed namespace,
// because the macro specialises a template of Qt's.
Q_DECLARE_METATYPE(EchoChange)

namespace {

// Decodes a fresh copy at each call, so a test can change its own (the symbol, an engine's status,
// a digest) without touching what the next caller gets. The tests expect it to be a put on SYNTH
// with spot 80, strike 100, a horizon of 365 days and a volatility of 20%.
ComparativeValuationResponseDTO exhibit()
{
    return ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(
        ComparativeFixtures::exhibitBytes());
}

Reply capabilitiesReply()
{
    return Reply::text(200, ComparativeFixtures::capabilitiesBytes(), "application/json");
}

// One argument sets both the verdict and the output match, while the input match stays true. So
// replayReply(false) is a replay that took the right inputs and did not reach the same output,
// which the screen is expected to badge as "Replay Mismatch".
Reply replayReply(bool reproduced)
{
    ComparativeReplayResponseDTO reply;
    reply.replay.reproduced = reproduced;
    reply.replay.inputSha256Match = true;
    reply.replay.outputSha256Match = reproduced;
    // A verdict about the artifact the tests put on display (the exhibit's output, whatever
    // inputs an echo gives it).
    reply.replay.originalOutputSha256 = exhibit().artifact.outputSha256;
    // Both digests name the exhibit's output even when `reproduced` is false: the mismatch is
    // carried by the flags alone. The digest has the separate task of telling which artifact was
    // checked, and a verdict with another digest is not applied at all.
    reply.replay.replayedOutputSha256 = reply.replay.originalOutputSha256;
    reply.replay.replayedArtifact = exhibit().artifact;
    reply.markdownReport = QStringLiteral("# Replay");
    return Reply::text(200, ComparativeJSONCodec::encode(reply), "application/json");
}

// What a proxy sends in place of the service's error: a whole HTML page, 87 KB.
QByteArray proxyErrorPage()
{
    QByteArray page =
        "<!DOCTYPE html>\n<html>\n<head><title>502 Bad Gateway</title></head>\n<body>\n";
    // Whole paragraphs are added until the page holds at least 87 * 1024 = 89,088 bytes, so it
    // ends a little above that figure, and the closing tags come on top.
    while (page.size() < 87 * 1024)
        page += "<p>The upstream research service did not answer in time. Request id "
                "4f1c9a2e-77d0-4c1b-9f3e-1d2b3c4d5e6f.</p>\n";
    return page + "</body>\n</html>\n";
}

// Takes the reply by value and hands the copy back with its delay set, so that a held route can be
// written as one expression. A delay runs out by the clock; a test that has to choose the moment
// itself sets `heldUntil` to a ReplyGate instead.
Reply held(Reply reply, std::chrono::milliseconds delay)
{
    reply.delay = delay;
    return reply;
}

// The service values what it is sent; the n-th valuation it answers took n ms, so the status
// ("Evaluated SYNTH in 2.0 ms") tells which of them is on display.
Reply numberedValuation(const QByteArray& requestBody, int n)
{
    // The echo carries the sent inputs back, and then one member is replaced in it: the dotted
    // path walks from `artifact` through `result` to the compute time. With n = 2 the status reads
    // "2.0 ms", whatever inputs were valued, so two replies with equal figures can still be told
    // apart.
    const QJsonObject echoed =
        QJsonDocument::fromJson(ComparativeFixtures::echoedValuation(requestBody)).object();
    return Reply::text(
        200,
        ComparativeFixtures::withMember(echoed, QStringLiteral("artifact.result.compute_time_ms"),
                                        QByteArray::number(n)),
        "application/json");
}

// The first headline is expected over figures that came from the service, the second over the
// bundled exhibit. The figures themselves cannot tell the two apart, since some tests have the
// service answer with the exhibit's very bytes.
const QString liveHeadline =
    QStringLiteral("Theoretical Deterministic Valuation \u00b7 Not an Executable Market Price");
const QString offlineHeadline =
    QStringLiteral("Offline Python Reference Exhibit \u00b7 Theoretical Valuation Only");

// Where a widget stands on the screen.
QRect screenRect(const QWidget* widget)
{
    // Global coordinates make widgets with different parents comparable, which the tab order and
    // visibility checks need.
    return QRect(widget->mapToGlobal(QPoint()), widget->size());
}

// Whether `next` comes after `previous` as a page is read: on a row further down, or further
// right on the same row.
bool followsInReadingOrder(const QWidget* previous, const QWidget* next)
{
    // QRect's bottom() and right() are the last row and column inside the rectangle, so a strict
    // comparison means no overlap. With `previous` at top 100 and 30 high, bottom() is 129: a
    // widget at top 130 is on a row below, while one at top 110 shares the row and must start to
    // the right.
    const QRect a = screenRect(previous);
    const QRect b = screenRect(next);
    if (b.top() > a.bottom())
        return true;
    // Any overlap in height makes it one row, so a short button beside a tall panel counts as its
    // neighbour and need not line up with its top. A widget wholly above `previous` fails here,
    // and the answer is false.
    const bool sameRow = b.top() <= a.bottom() && a.top() <= b.bottom();
    return sameRow && b.left() > a.right();
}

// What "Show Details" shows of a text: the whole of a short one, the start of a long one and how
// many bytes were left out.
QString detailsShownOf(const QString& text)
{
    // The cut is made in characters, but the remainder is counted in UTF-8 bytes. Three plain
    // letters beyond the limit are reported as 3 more bytes, three letters "é" as 6.
    const qsizetype limit = ConsoleBannerBar::detailsCharacterLimit;
    if (text.size() <= limit)
        return text;
    return text.left(limit) + QStringLiteral("\n\n\u2026 %1 more bytes not shown.")
                                  .arg(text.mid(limit).toUtf8().size());
}

QString labelText(QWidget* root, const QString& name)
{
    // A missing root or label gives a text such as "(no engineValue)" instead of a null pointer or
    // an empty string. A failed comparison then names the widget that was not there, and a
    // retrying comparison can go on waiting until it appears.
    const auto* label = root ? root->findChild<ConsoleTextLabel*>(name) : nullptr;
    return label ? label->text() : QStringLiteral("(no %1)").arg(name);
}

} // namespace

// Qt Test runs the private slots: initTestCase() once, init() and cleanup() around each test and
// around each data row of it. A slot ending in `_data` fills the table for the slot of the same
// name. The helpers stand under plain `private`, so they are not taken for tests.
class tst_ComparativeValuationWorkspaceView : public QObject
{
    Q_OBJECT

private:
    // One service and one transport serve the whole run. init() empties the routes and the
    // recorded requests, so the request counts that the tests compare start from 0 each time.
    FakeResearchService m_service;
    HttpTransport m_transport;
    // Holds the settings file, the vaults and the exports of one test. init() replaces it, and a
    // QTemporaryDir removes its folder when it is destroyed, so one test's files are not there for
    // the next.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ComparativeValuationViewModel> m_model;
    // Shared with the screen, so a test can set the next answer of the save panel, or read the
    // names that were suggested, while the screen is using the presenter.
    std::shared_ptr<ScriptedFilePanelPresenter> m_panels;
    // Null until the first call of screen(), and again once a test or cleanup() resets it. It is
    // declared after the model because members are destroyed in reverse order, and the screen is
    // built on a reference to that model.
    std::unique_ptr<ComparativeValuationWorkspaceView> m_screen;

    ComparativeValuationViewModel& model() { return *m_model; }

    // The screen's share of the smallest window (1020 x 700 of content): the width beside the
    // 258-point rail, the height under the window's toolbar and the stage's title.
    static constexpr QSize smallestScreen{762, 560};

    // The screen comes on screen: its start-up task runs.
    ComparativeValuationWorkspaceView& screen()
    {
        // The screen is built at the first call, not in init(), so that routes, catalogue and base
        // URL set by a test are in place when the start-up task runs. After m_screen.reset() the
        // next call builds a new screen on the same model, which is how the tests leave the
        // laboratory and come back.
        if (!m_screen) {
            m_screen = std::make_unique<ComparativeValuationWorkspaceView>(model(), m_panels);
            // A fixed, roomy size, so that layout checks do not depend on the platform's choice.
            // Tests about the smallest window resize the screen after this.
            m_screen->resize(1280, 900);
            m_screen->show();
        }
        return *m_screen;
    }

    // Searches everything below the screen, builds the screen if there is none, and gives null if
    // no widget has both the name and the type. Look widgets up again after a change of tab:
    // fields are built anew when their tab comes back, so an older pointer may be left dangling.
    template <typename T = QWidget> T* find(const QString& name)
    {
        return screen().findChild<T*>(name);
    }

    // Clicks only what the user could click: the button must exist, be visible and be enabled. A
    // failed check returns from this helper alone, so the calling test is marked as failed but
    // goes on with its next statement; a test that has to stop asks QTest::currentTestFailed().
    void click(const QString& name)
    {
        // Rows built a moment ago get their geometry when the pending layouts run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto* button = find<QAbstractButton>(name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // `id` is the strip's key for a segment, for instance "cash_schedule" on the treatment picker
    // or "2D Value & Boundary" on the chart picker. `strip` is the object name of the whole strip.
    void chooseTab(const QString& strip, const QString& id)
    {
        auto* tabs = find<ConsoleSegmentedTabStrip>(strip);
        QVERIFY2(tabs, qPrintable(strip));
        QTest::mouseClick(tabs->buttonFor(id), Qt::LeftButton);
    }

    // The comparison does not wait, so the tab has to change within the click itself. Callers rely
    // on that and look up the new tab's widgets in the next statement.
    void chooseModule(ComparativeModuleTab tab)
    {
        chooseTab(QStringLiteral("comparativeSubTabPicker"), ComparativeModuleTabs::rawValue(tab));
        QCOMPARE(screen().activeModuleTab(), tab);
    }

    // Types a row of the shared locale table into `name` and ends as the row says; `elsewhere`
    // is the field a click lands on. The field's refusal is read in `messageName`.
    void typeUnderTheLocale(LocaleEntryRows::Kind kind, const QString& name,
                            const QString& elsewhere, const QString& messageName,
                            const std::function<double()>& stored)
    {
        // The row gives the locale, the keys to type, the number they should be read as (none for
        // a refusal), the text the field then shows, the example quoted by the refusal, and the
        // way the entry ends.
        const auto [locale, typed, read, shown, example, ending] = LocaleEntryRows::currentRow();
        // Made before the screen, so that the fields already write their first texts under the
        // row's locale. It is a named object because it has to last until the end of the helper;
        // an unnamed one would be gone after this statement.
        const LocaleEntryRows::DefaultLocale userLocale(locale);

        // Even an empty catalogue keeps the start-up from asking the service: with a catalogue in
        // the model it goes straight to the exhibit. Tests that are not about the service use this
        // to run without a catalogue route.
        model().setCapabilities(CapabilitiesResponseDTO{});
        screen();
        chooseModule(ComparativeModuleTab::parameters);
        // The cash fields take the keyboard only while they are on show, so the form is first
        // turned to the cash schedule. The stored value is read after that, when the schedule has
        // its first dividend.
        if (name.startsWith(QStringLiteral("comparativeCash")))
            chooseTab(QStringLiteral("comparativeTreatmentPicker"),
                      QStringLiteral("cash_schedule"));
        // Kept because a refused entry must bring this very value back, in the model and in the
        // field.
        const double opening = stored();
        auto* input = find<QLineEdit>(name);
        QVERIFY2(input, qPrintable(name));
        QVERIFY(QTest::qWaitForWindowExposed(&screen()));
        QApplication::setActiveWindow(&screen());
        // The number of decimals LocaleNumberEntry::text() is asked for: none for a whole number,
        // four for the others. The expected text thus comes from the same formatter and locale and
        // not from a literal that would suit one locale only.
        const int decimals = kind == LocaleEntryRows::Kind::whole ? 0 : 4;
        QCOMPARE(input->text(), LocaleNumberEntry::text(opening, decimals));

        LocaleEntryRows::enterKeys(input, typed, ending, find(elsewhere));

        // With a number read, the model takes it and the field shows it in the locale's own form.
        // Without one, both fall back to the opening value, and the line beneath the field has to
        // say why the typed text was dropped.
        QCOMPARE(stored(), read.value_or(opening));
        QCOMPARE(input->text(), read ? shown : LocaleNumberEntry::text(opening, decimals));
        auto* message = find<ConsoleTextLabel>(messageName);
        QVERIFY(message);
        QCOMPARE(message->isVisible() ? message->text() : QString(),
                 read ? QString() : LocaleEntryRows::keptValueRefusal(kind, example));
        if (read)
            return;
        // The refusal goes when the user edits the field again.
        QTest::keyClick(input, Qt::Key_Backspace);
        QVERIFY(!message->isVisible());
    }

    // Types into a field and commits it with Return.
    void type(const QString& name, const QString& text)
    {
        // Selecting everything lets the first key replace the old text, so "110" typed over "100"
        // gives 110 and not "100110". With an empty `text` no key is pressed before Return, and
        // the old entry would be committed again.
        auto* field = find<QLineEdit>(name);
        QVERIFY2(field, qPrintable(name));
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // While the centre canvas is not on screen this gives the placeholder of labelText() and not
    // an error, so it can be polled until a headline appears. It is meant for the valuation tab.
    QString headline()
    {
        return labelText(find(QStringLiteral("comparativeCenterCanvas")),
                         QStringLiteral("comparativeProvenanceHeadline"));
    }

    // The refusal a field's message line shows; empty while none is on show.
    QString shownRefusal(const QString& messageName)
    {
        auto* message = find<ConsoleTextLabel>(messageName);
        return message && message->isVisible() ? message->text() : QString();
    }

    // Needed by tests that compare QApplication::focusWidget(), which reports a widget only while
    // a window of the application is active. The call also builds the screen, so everything the
    // start-up needs must be set before it.
    void makeActive()
    {
        screen().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen()));
    }

    // A banner that does not exist and one that is hidden both read as an empty text. That makes
    // "no error on show" a single comparison, but an empty result says nothing about whether the
    // banner was built.
    QString bannerText(const QString& name)
    {
        auto* banner = find<ConsoleBannerBar>(name);
        return banner && banner->isVisible() ? banner->text() : QString();
    }

    // Runs the pending layouts, so geometry reads what the user sees.
    static void settle()
    {
        // One pass is not enough: a layout that runs may post requests for others, as when a text
        // wraps to a new width and its parent then needs another height. Three rounds let such a
        // chain run out before any geometry is read.
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    // What the user does while a request is on its way, as the screen offers it; the library
    // restore and Ctrl+R as the window calls them.
    void actWhileInFlight(const QString& action)
    {
        using Tab = ComparativeModuleTab;
        // The names come from the table of requestsInFlightMeetEveryUserAction(). Prefix matches
        // gather the rows that do the same thing and differ only in their outcome: "run", "run
        // again" and "run, the verdict first" all start one more valuation.
        if (action == u"edit") {
            chooseModule(Tab::parameters);
            type(QStringLiteral("comparativeStrikeField"), QStringLiteral("110"));
        } else if (action == u"input mode picker") {
            chooseModule(Tab::parameters);
            chooseTab(QStringLiteral("comparativeInputModePicker"),
                      QStringLiteral("authorized_quote"));
        } else if (action == u"preset") {
            chooseModule(Tab::parameters);
            click(QStringLiteral("comparativePreset_hull_call_two_cash_dividends"));
        } else if (action == u"library restore") {
            // The running test points m_flightVault at its vault and saves the exhibit there
            // before the request goes out. Without that the pointer is null or the list has no
            // first artifact.
            QVERIFY(model().restoreFromConsoleArtifact(m_flightVault->artifacts().first()));
        } else if (action == u"saved artifact") {
            chooseModule(Tab::diagnostics);
            click(QStringLiteral("comparativeSavedSnapshot_0"));
        } else if (action == u"exhibit") {
            chooseModule(Tab::parameters);
            click(QStringLiteral("loadReferenceExhibitButton"));
        } else if (action == u"endpoint") {
            chooseModule(Tab::parameters);
            type(QStringLiteral("comparativeCustomBaseURLField"),
                 QStringLiteral("http://127.0.0.1:9/elsewhere"));
            // Reading the port back proves that the new address was taken, so the row really tests
            // a change of endpoint in mid-flight. The reply already asked for from the old address
            // is expected to count all the same.
            QCOMPARE(model().activeBaseURL().port(), 9);
        } else if (action.startsWith(u"run")) {
            m_actionTasks.push_back(model().evaluate()); // Ctrl+R, never disabled
        } else if (action.startsWith(u"replay")) {
            chooseModule(Tab::diagnostics);
            // Here the action is one the screen does not offer: the button is off while the model
            // is busy, so no second replay goes out and the row's own request must end
            // undisturbed.
            QVERIFY(!find<QAbstractButton>(QStringLiteral("comparativeReplayButton"))->isEnabled());
        } else if (action == u"save") {
            chooseModule(Tab::diagnostics);
            click(QStringLiteral("comparativeSaveSnapshotButton"));
            QCOMPARE(model().savedArtifacts().size(), 1);
        } else if (action == u"export") {
            chooseModule(Tab::diagnostics);
            // The path the scripted panel answers with, in place of a user choosing a file.
            m_panels->saveAnswer = m_folder->filePath(QStringLiteral("artifact.json"));
            click(QStringLiteral("comparativeExportJSONButton"));
            QTRY_VERIFY(QFile::exists(*m_panels->saveAnswer));
            QFile written(*m_panels->saveAnswer);
            QVERIFY(written.open(QIODevice::ReadOnly));
            // Keeps the input digest found in the file. The test compares it at its end with the
            // exhibit's, which shows that the export wrote the figures on display at the click and
            // not those of the reply that came later.
            m_exported = QJsonDocument::fromJson(written.readAll())
                             .object()
                             .value(QStringLiteral("input_sha256"))
                             .toString();
        } else if (action == u"leave and come back") {
            // Only the screen is destroyed; the model lives on with its request under way. The new
            // screen sees none of the signals sent before it existed, so it has to read the busy
            // state from the model, and the run button shows whether it did.
            m_screen.reset();
            screen();
            QCOMPARE(find<QAbstractButton>(QStringLiteral("runValuationButton"))->isEnabled(),
                     !model().isLoading());
        } else {
            // A misspelt action in the table fails here. Otherwise the row would run without any
            // action and could pass for the wrong reason.
            QFAIL(qPrintable(QStringLiteral("no such action: ") + action));
        }
    }

    // The exhibit as a research-library snapshot, saved by a laboratory of its own.
    void saveTheExhibitToTheLibrary(SavedResearchStore& vault)
    {
        // A second model with a settings file of its own does the saving. The response, the status
        // and the saved list of the model under test stay as they were, so a row still starts from
        // the state it names.
        ComparativeValuationViewModel saver(
            [this](const QUrl& url) { return std::make_shared<Client>(m_transport, url); },
            std::make_shared<QSettings>(m_folder->filePath(QStringLiteral("saver.ini")),
                                        QSettings::IniFormat));
        saver.loadOfflineReferenceExhibit();
        saver.saveToConsoleLibrary(vault, {});
        // The caller reads the vault's first artifact later on, so the write must have ended
        // before this helper returns.
        QVERIFY(VaultWrites::settle(vault));
    }

    // Not owned. It points at a vault on the stack of the running in-flight test and must not be
    // used once that test has returned.
    SavedResearchStore* m_flightVault = nullptr;
    // Runs started by an action while another request was held. The test awaits them after opening
    // their gates, and empties the list before each row.
    std::vector<QCoro::Task<>> m_actionTasks;
    // The input digest read from the file that the "export" action wrote.
    QString m_exported;

private slots:
    void initTestCase()
    {
        ConsoleLook::install();
        // Cleared before any model is built, so that a value in the shell that starts the tests
        // cannot reach one of them.
        qunsetenv("YARVO_CONSOLE_API_BASE_URL");
        QVERIFY(m_service.start());
    }

    void init()
    {
        // The service outlives the tests. Left-over routes would answer requests a test did not
        // prepare for, and left-over requests would be added to its counts.
        m_service.clearRoutes();
        m_service.clearRequests();
        m_folder = std::make_unique<QTemporaryDir>();
        // The settings go into an INI file in the test's own folder and not into the user's store.
        // Whatever a test saves through the model is gone with the folder, so the saved list is
        // empty when the next one starts.
        auto settings = std::make_shared<QSettings>(m_folder->filePath(QStringLiteral("s.ini")),
                                                    QSettings::IniFormat);
        // The model is given a way to make clients, not a client: the factory receives a URL and
        // builds a client for it. So a test can redirect later requests with
        // setCustomBaseURLString(), for example to a port where nothing listens.
        m_model = std::make_unique<ComparativeValuationViewModel>(
            [this](const QUrl& url) { return std::make_shared<Client>(m_transport, url); },
            settings);
        // Sends requests to the fake service. A test that needs a dead address replaces this
        // before its first call of screen(), since showing the screen already sends the catalogue
        // request.
        m_model->setCustomBaseURLString(m_service.baseUrl());
        m_panels = std::make_shared<ScriptedFilePanelPresenter>();
    }

    void cleanup()
    {
        // The screen was built on a reference to the model, so it has to go first.
        m_screen.reset();
        m_model.reset();
    }

    // ---- Start-up

    void startUpAsksForTheCatalogueThenShowsTheExhibit()
    {
        // The delay of 300 ms opens a span in which the catalogue has been requested but has not
        // come. The two checks for an empty screen below must run inside that span; with an
        // immediate reply the exhibit could already be there.
        Reply slow = capabilitiesReply();
        slow.delay = 300ms;
        m_service.route("GET", Client::capabilitiesPath, slow);
        screen();
        QTRY_COMPARE(m_service.requestCount(Client::capabilitiesPath), 1);
        // The exhibit waits for the catalogue request to end.
        QVERIFY(!model().currentResponse());
        QVERIFY(find(QStringLiteral("comparativeEmptyState")));
        QTRY_VERIFY(model().capabilities());
        QTRY_VERIFY(model().currentResponse());
        QVERIFY(model().isOfflineReferenceExhibit());
        QTRY_COMPARE(labelText(find(QStringLiteral("comparativeCenterCanvas")),
                               QStringLiteral("comparativeProvenanceHeadline")),
                     QStringLiteral("Offline Python Reference Exhibit \u00b7 Theoretical Valuation "
                                    "Only"));
        QCOMPARE(bannerText(QStringLiteral("comparativeStatusBanner")),
                 QStringLiteral("Loaded offline Python reference exhibit (not a live server "
                                "request)."));
        QVERIFY(bannerText(QStringLiteral("comparativeErrorBanner")).isEmpty());
        QVERIFY(m_service.requests(Client::valuationPath).isEmpty()); // it never values by itself
        // The sweep footnote names the QuantLib release the exhibit's artifact was made with.
        const std::optional<QString> release =
            model().currentResponse()->artifact.environmentProvenance.quantlibVersion;
        // The expected release is read from the artifact, not written as a literal, so the check
        // still holds when the exhibit is made again with another QuantLib release. It must be
        // present before the next statement dereferences it.
        QVERIFY(release);
        QVERIFY2(labelText(find(QStringLiteral("comparativeChartPanel")),
                           QStringLiteral("sensitivityFootnote"))
                     .startsWith(QStringLiteral("Slate-violet markers denote QuantLib ") +
                                 *release + QStringLiteral(" american_fd_v1 ")),
                 qPrintable(*release));
    }

    // Without a service the screen opens calm: one notice that the exhibit stands in for the
    // service, the failure behind "Show Details", no error stacked over it.
    void withoutAServiceTheScreenOpensOnOneNotice_data()
    {
        QTest::addColumn<bool>("nothingListens");
        QTest::addColumn<QString>("notice");
        // Only the start of the text behind "Show Details". What follows "Network request failed:
        // " is the network layer's own wording, which this test leaves open.
        QTest::addColumn<QString>("detail");
        using ComparativeFixtures::offlineExhibitNotice;
        QTest::newRow("nothing listens")
            << true << offlineExhibitNotice("cannot be reached") << "Network request failed: ";
        QTest::newRow("down for maintenance") << false << offlineExhibitNotice("is not available")
                                              << "Server returned HTTP 503: maintenance";
    }

    void withoutAServiceTheScreenOpensOnOneNotice()
    {
        QFETCH(bool, nothingListens);
        QFETCH(QString, notice);
        QFETCH(QString, detail);
        // A reply of plain text that is short enough to stand in the message itself, after the
        // status code. In the row where nothing listens this route is not reached, because the
        // base URL is changed before the screen exists.
        m_service.route("GET", Client::capabilitiesPath, Reply::text(503, "maintenance"));
        if (nothingListens)
            model().setCustomBaseURLString(QStringLiteral("http://127.0.0.1:1"));
        screen().resize(smallestScreen);
        QTRY_VERIFY(model().currentResponse());
        settle();
        QVERIFY(bannerText(QStringLiteral("comparativeErrorBanner")).isEmpty());
        QCOMPARE(bannerText(QStringLiteral("comparativeStatusBanner")), notice);
        QCOMPARE(labelText(find(QStringLiteral("comparativeCenterCanvas")),
                           QStringLiteral("comparativeProvenanceHeadline")),
                 QStringLiteral("Offline Python Reference Exhibit \u00b7 Theoretical Valuation "
                                "Only"));

        // One click opens the failure itself.
        auto* banner = find<ConsoleBannerBar>(QStringLiteral("comparativeStatusBanner"));
        auto* details = banner->findChild<QPlainTextEdit*>(QStringLiteral("bannerDetails"));
        // The details box is there from the start but hidden. Its text alone would prove nothing
        // about what the user sees, so visibility is checked before and after the click.
        QVERIFY(!details->isVisible());
        QTest::mouseClick(
            banner->findChild<QAbstractButton*>(QStringLiteral("bannerDetailsButton")),
            Qt::LeftButton);
        QVERIFY(details->isVisible());
        QVERIFY2(details->toPlainText().startsWith(detail), qPrintable(details->toPlainText()));
        // The notice is the same on every tab.
        chooseModule(ComparativeModuleTab::diagnostics);
        QCOMPARE(bannerText(QStringLiteral("comparativeStatusBanner")), notice);
        QVERIFY(bannerText(QStringLiteral("comparativeErrorBanner")).isEmpty());
    }

    // Every visit is as calm as the first: the screen asks for the catalogue again each time it
    // comes on screen, and a failure is the same one notice, in words, with the reply itself
    // only behind "Show Details", never as an error over the exhibit.
    void everyVisitIsAsCalmAsTheFirst_data()
    {
        QTest::addColumn<Reply>("catalogue");
        QTest::addColumn<bool>("nothingListens");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("detail");
        using ComparativeFixtures::offlineExhibitNotice;
        // Valid JSON, but without the service's own `error` and `error_code` members. Nothing is
        // lifted out of it: the expected details are the status phrase, an empty line, and then
        // the body exactly as it came.
        const QByteArray json = R"({"detail": "Service temporarily unavailable"})";
        // The empty reply is a filler for the column; with the base URL changed, the request does
        // not reach the fake service.
        QTest::newRow("nothing listens")
            << Reply() << true << offlineExhibitNotice("cannot be reached")
            << QStringLiteral("Network request failed: ");
        QTest::newRow("503 with another service's JSON")
            << Reply::text(503, json, "application/json") << false
            << offlineExhibitNotice("is not available")
            << QStringLiteral("Server returned HTTP 503: Service Unavailable\n\n") +
                   QString::fromUtf8(json);
        QTest::newRow("502 page of a proxy")
            << Reply::text(502, proxyErrorPage(), "text/html") << false
            << offlineExhibitNotice("is not available")
            << detailsShownOf(QStringLiteral("Server returned HTTP 502: Bad Gateway\n\n") +
                              QString::fromUtf8(proxyErrorPage()));
    }

    void everyVisitIsAsCalmAsTheFirst()
    {
        QFETCH(Reply, catalogue);
        QFETCH(bool, nothingListens);
        QFETCH(QString, notice);
        QFETCH(QString, detail);
        m_service.route("GET", Client::capabilitiesPath, catalogue);
        if (nothingListens)
            model().setCustomBaseURLString(QStringLiteral("http://127.0.0.1:1"));
        // The first visit meets the failure with nothing on display, the second with the exhibit
        // already in the model. Both must look the same, although they start from different
        // states.
        for (const int visit : {1, 2}) {
            screen().resize(smallestScreen);
            QTRY_COMPARE(bannerText(QStringLiteral("comparativeStatusBanner")), notice);
            settle();
            QVERIFY2(bannerText(QStringLiteral("comparativeErrorBanner")).isEmpty(),
                     qPrintable(QStringLiteral("visit %1: %2")
                                    .arg(visit)
                                    .arg(bannerText(QStringLiteral("comparativeErrorBanner")))));
            QVERIFY(model().isOfflineReferenceExhibit());
            auto* banner = find<ConsoleBannerBar>(QStringLiteral("comparativeStatusBanner"));
            QTest::mouseClick(
                banner->findChild<QAbstractButton*>(QStringLiteral("bannerDetailsButton")),
                Qt::LeftButton);
            // The text is read after the details were opened. Replies of the fake service are
            // compared in full, the page of the proxy in the shortened form of detailsShownOf();
            // for a refused connection only the start is known.
            const QString shown =
                banner->findChild<QPlainTextEdit*>(QStringLiteral("bannerDetails"))->toPlainText();
            QVERIFY2(nothingListens ? shown.startsWith(detail) : shown == detail,
                     qPrintable(shown.left(200)));
            // Another destination, then back: the notice the user dismissed must come back
            // calm, not as an error.
            model().setStatusMessage(std::nullopt);
            // Drops the screen and keeps the model, so the next call of screen() is a new visit
            // that asks for the catalogue once more.
            m_screen.reset();
        }
        // One request for each of the two visits. In the row where nothing listens both went to
        // the dead address, so the fake service counts none.
        QCOMPARE(m_service.requestCount(Client::capabilitiesPath), nothingListens ? 0 : 2);
    }

    void startUpLeavesWhatIsThereAlone_data()
    {
        QTest::addColumn<bool>("withCatalogue");
        QTest::addColumn<bool>("withValuation");
        QTest::newRow("catalogue, no valuation") << true << false;
        QTest::newRow("catalogue and a valuation") << true << true;
    }

    void startUpLeavesWhatIsThereAlone()
    {
        QFETCH(bool, withCatalogue);
        QFETCH(bool, withValuation);
        if (withCatalogue)
            model().setCapabilities(ComparativeJSONCodec::decode<CapabilitiesResponseDTO>(
                ComparativeFixtures::capabilitiesBytes()));
        ComparativeValuationResponseDTO shown = exhibit();
        // The changed symbol marks this response. Had the start-up loaded the exhibit over it, the
        // symbol would read SYNTH again.
        shown.artifact.request.symbol = QStringLiteral("MINE");
        if (withValuation)
            model().setCurrentResponse(shown);
        screen();
        if (withValuation) {
            // No signal says that the start-up decided to do nothing, so the test gives it 100 ms
            // in which a wrong load would show. The other branch needs no wait, as its exhibit
            // must be there when screen() returns.
            QTest::qWait(100);
            QCOMPARE(model().currentResponse()->artifact.request.symbol, QStringLiteral("MINE"));
            QVERIFY(!model().isOfflineReferenceExhibit());
        } else {
            QVERIFY(model().isOfflineReferenceExhibit()); // at once, without a request
        }
        QVERIFY(m_service.requests().isEmpty());
    }

    // ---- Running

    void aRefusedRunShowsItsErrorAndEndsOnTheValuation_data()
    {
        QTest::addColumn<int>("from");
        // One row for each module tab the code knows, so a new tab is tested without a change
        // here. The enum travels as an int and is turned back in the test.
        for (const ComparativeModuleTab tab : ComparativeModuleTabs::all())
            QTest::newRow(qPrintable(ComparativeModuleTabs::rawValue(tab))) << int(tab);
    }

    void aRefusedRunShowsItsErrorAndEndsOnTheValuation()
    {
        QFETCH(int, from);
        m_service.route("GET", Client::capabilitiesPath, capabilitiesReply());
        // The service's own form of an error. The expected banner takes the code from `error_code`
        // into brackets after the status and puts the `error` text after the colon.
        m_service.route(
            "POST", Client::valuationPath,
            Reply::json(
                422, QJsonObject{{QStringLiteral("error"), QStringLiteral("Strike out of range.")},
                                 {QStringLiteral("error_code"), QStringLiteral("bad_strike")}}));
        screen();
        // Waiting for the exhibit lets the start-up end, so its messages cannot mix with the
        // run's. It also provides the earlier valuation that must survive the refusal.
        QTRY_VERIFY(model().currentResponse());
        chooseModule(ComparativeModuleTab(from));
        click(QStringLiteral("runValuationButton"));
        QTRY_COMPARE(m_service.requestCount(Client::valuationPath), 1);
        QTRY_COMPARE(bannerText(QStringLiteral("comparativeErrorBanner")),
                     QStringLiteral("Server returned HTTP 422 (bad_strike): Strike out of range."));
        // The turn to the valuation is made after the reply is handled, a moment after the banner
        // may already be visible, hence the retrying comparison.
        QTRY_COMPARE(screen().activeModuleTab(), ComparativeModuleTab::valuation);
        QVERIFY(model().isOfflineReferenceExhibit()); // the previous valuation stays, flagged
    }

    void theFormsRunButtonStaysOnItsColumn()
    {
        m_service.route("GET", Client::capabilitiesPath, capabilitiesReply());
        m_service.routeHandler(
            "POST", Client::valuationPath, [](const FakeResearchService::Request& request) {
                // The inputs are sent back as they came, 300 ms late. Without the delay the run
                // could be over before the disabled buttons are checked.
                Reply slow = Reply::text(200, ComparativeFixtures::echoedValuation(request.body),
                                         "application/json");
                slow.delay = 300ms;
                return slow;
            });
        screen();
        QTRY_VERIFY(model().currentResponse());
        chooseModule(ComparativeModuleTab::parameters);
        click(QStringLiteral("runComparativeValuationButton"));
        // Busy: both run buttons and the shortcut are off while the request runs.
        QTRY_VERIFY(model().isLoading());
        QVERIFY(
            !find<QAbstractButton>(QStringLiteral("runComparativeValuationButton"))->isEnabled());
        QVERIFY(!find<QAbstractButton>(QStringLiteral("runValuationButton"))->isEnabled());
        QVERIFY(!screen().runAction()->isEnabled());
        QTRY_VERIFY(!model().isLoading());
        // The run was started by the form's own button, so the parameters stay on screen. The
        // header's button, `runValuationButton`, is expected to turn to the valuation.
        QCOMPARE(screen().activeModuleTab(), ComparativeModuleTab::parameters);
        // The 1352.1 ms are the fixture's compute time, echoed unchanged. Nothing is measured, so
        // the text is the same on every machine.
        QCOMPARE(bannerText(QStringLiteral("comparativeStatusBanner")),
                 QStringLiteral("Evaluated SYNTH in 1352.1 ms"));
    }

    // The header's run turns the screen to the valuation when its figures land, unless the user
    // changed the form meanwhile: they are at work on it, and the figures notice says what the
    // figures were valued for.
    void aValuationLeavesTheUserOnTheFormTheyChangedMeanwhile_data()
    {
        QTest::addColumn<QString>("typed"); // into the volatility field while the reply is held
        QTest::addColumn<bool>("entered");
        QTest::addColumn<ComparativeModuleTab>("landsOn");
        QTest::newRow("nothing changed") << QString() << false << ComparativeModuleTab::valuation;
        QTest::newRow("volatility typed and entered")
            << QStringLiteral("30") << true << ComparativeModuleTab::parameters;
        // The model still holds what was sent, because the text has not been committed. The
        // pending text in the field must be enough to keep the user on the form.
        QTest::newRow("volatility typed, not yet entered")
            << QStringLiteral("30") << false << ComparativeModuleTab::parameters;
    }

    void aValuationLeavesTheUserOnTheFormTheyChangedMeanwhile()
    {
        QFETCH(QString, typed);
        QFETCH(bool, entered);
        QFETCH(ComparativeModuleTab, landsOn);
        // A gate instead of a delay: the reply leaves only after the typing is done, however slow
        // the machine is. It is released exactly once, after the optional Tab that commits the
        // entry.
        const auto gate = std::make_shared<ReplyGate>();
        Reply held = Reply::text(200, ComparativeFixtures::exhibitBytes(), "application/json");
        held.heldUntil = gate;
        m_service.route("GET", Client::capabilitiesPath, capabilitiesReply());
        m_service.route("POST", Client::valuationPath, held);
        screen();
        QTRY_VERIFY(model().currentResponse());
        chooseModule(ComparativeModuleTab::parameters);
        // This is the header's button, pressed while the form is open. The form's own button would
        // stay on the form in each of the rows and show nothing about the rule.
        click(QStringLiteral("runValuationButton"));
        QTRY_COMPARE(m_service.requestCount(Client::valuationPath), 1);
        if (!typed.isEmpty()) {
            auto* volatility = find<QLineEdit>(QStringLiteral("comparativeVolatilityField"));
            volatility->setFocus();
            volatility->selectAll();
            QTest::keyClicks(volatility, typed);
            if (entered)
                QTest::keyClick(volatility, Qt::Key_Tab);
        }
        gate->release();
        QTRY_VERIFY(!model().isLoading());
        QTest::qWait(50); // the run's end turns the screen, if it does, right after
        QCOMPARE(screen().activeModuleTab(), landsOn);
        if (typed.isEmpty())
            return;
        // Once entered, the notice says what the figures were valued for.
        if (!entered)
            QTest::keyClick(find<QLineEdit>(QStringLiteral("comparativeVolatilityField")),
                            Qt::Key_Tab);
        // The figures were valued at 20% and the form now holds 30%, so the notice must appear. In
        // the row "not yet entered" it can do so only after the Tab above has committed the text.
        QTRY_VERIFY(model().figuresNotice().has_value());
        QCOMPARE(screen().activeModuleTab(), ComparativeModuleTab::parameters);
    }

    // Ctrl+Return in a field of the form is the form's run: the user stays in the field to
    // correct what the outcome asks for, and what was typed counts without a Return first.
    // Elsewhere it is the toolbar's run, which turns to the valuation.
    void ctrlReturnOnTheFormKeepsTheUserInTheField()
    {
        m_service.route("GET", Client::capabilitiesPath, capabilitiesReply());
        m_service.routeHandler(
            "POST", Client::valuationPath, [](const FakeResearchService::Request& request) {
                return Reply::text(200, ComparativeFixtures::echoedValuation(request.body),
                                   "application/json");
            });
        screen().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen()));
        QTRY_VERIFY(model().currentResponse());
        chooseModule(ComparativeModuleTab::parameters);
        auto* strike = find<QLineEdit>(QStringLiteral("comparativeStrikeField"));
        strike->setFocus();
        strike->selectAll();
        // The text is typed but not committed with Return or Tab. Ctrl+Return has to commit it
        // first and then check it; otherwise the old strike of 100 would be sent.
        QTest::keyClicks(strike, QStringLiteral("-5"));
        QTest::keyClick(strike, Qt::Key_Return, Qt::ControlModifier);
        // The form's own refusal, beside the field, in the console's words.
        QCOMPARE(shownRefusal(QStringLiteral("comparativeStrikeFieldMessage")),
                 QStringLiteral("Strike price must be greater than zero."));
        QCOMPARE(bannerText(QStringLiteral("comparativeErrorBanner")), QString());
        QCOMPARE(screen().activeModuleTab(), ComparativeModuleTab::parameters);
        QCOMPARE(QApplication::focusWidget(), strike);
        // The refusal comes from the form's own check, so the service must not have been asked.
        // The check can be made at once because the refusal was already on show without waiting.
        QCOMPARE(m_service.requestCount(Client::valuationPath), 0);

        // The correction, from the keyboard alone.
        strike->selectAll();
        QTest::keyClicks(strike, QStringLiteral("105"));
        QTest::keyClick(strike, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(shownRefusal(QStringLiteral("comparativeStrikeFieldMessage")), QString());
        QTRY_COMPARE(m_service.requestCount(Client::valuationPath), 1);
        // Looks into the body that was sent, not at the form: 105 there proves that the
        // uncommitted text counted for this run.
        QCOMPARE(m_service.requests(Client::valuationPath)
                     .first()
                     .jsonBody()
                     .value(QStringLiteral("strike"))
                     .toDouble(),
                 105.0);
        QTRY_VERIFY(!model().isLoading());
        QCOMPARE(bannerText(QStringLiteral("comparativeStatusBanner")),
                 QStringLiteral("Evaluated SYNTH in 1352.1 ms"));
        QVERIFY(bannerText(QStringLiteral("comparativeErrorBanner")).isEmpty());
        QCOMPARE(screen().activeModuleTab(), ComparativeModuleTab::parameters);
        // The keyboard must still be in the strike after a successful run too, so that the user
        // can go on to the next value without the mouse.
        QCOMPARE(QApplication::focusWidget(), strike);

        chooseModule(ComparativeModuleTab::diagnostics);
        QTest::keyClick(&screen(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(m_service.requestCount(Client::valuationPath), 2);
        QTRY_COMPARE(screen().activeModuleTab(), ComparativeModuleTab::valuation);
    }

    // Every check the form makes before a run is the console's own: said beside the entry it
    // concerns, never as a server's HTTP status, and nothing is sent. Typed, then Ctrl+Return
    // with the keyboard still in the field; pressed again, it is refused again; mended, it goes.
    void everyRefusalOfTheFormStandsBesideItsEntry_data()
    {
        QTest::addColumn<QString>("setUp"); // "cash schedule", "second cash row" or nothing
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("refusal");
        // Several mended values are limits themselves: 730 days, a volatility of 0.01%, a rate of
        // -5% and ex-day 364 within a horizon of 365. So the rows test the accepted end of a range
        // as well as the refused side.
        QTest::addColumn<QString>("mended");

        // Two spaces are two characters, yet the entry is refused as too short: blanks around a
        // symbol do not count towards its 1 to 16 characters.
        QTest::newRow("symbol left blank") << ""
                                           << "comparativeSymbolField"
                                           << "  "
                                           << "comparativeSymbolFieldMessage"
                                           << "Symbol must be 1 to 16 characters."
                                           << "SPY";
        QTest::newRow("spot 0") << ""
                                << "comparativeSpotField"
                                << "0"
                                << "comparativeSpotFieldMessage"
                                << "Hypothetical underlying price must be greater than zero."
                                << "81";
        QTest::newRow("strike -5") << ""
                                   << "comparativeStrikeField"
                                   << "-5"
                                   << "comparativeStrikeFieldMessage"
                                   << "Strike price must be greater than zero."
                                   << "105";
        QTest::newRow("horizon 0") << ""
                                   << "comparativeHorizonField"
                                   << "0"
                                   << "comparativeHorizonFieldMessage"
                                   << "Horizon must be between 1 and 730 calendar days."
                                   << "30";
        QTest::newRow("horizon 731") << ""
                                     << "comparativeHorizonField"
                                     << "731"
                                     << "comparativeHorizonFieldMessage"
                                     << "Horizon must be between 1 and 730 calendar days."
                                     << "730";
        QTest::newRow("volatility 0") << ""
                                      << "comparativeVolatilityField"
                                      << "0"
                                      << "comparativeVolatilityFieldMessage"
                                      << "Volatility must be between 0.01% and 300%."
                                      << "0.01";
        QTest::newRow("rate 31") << ""
                                 << "comparativeRateField"
                                 << "31"
                                 << "comparativeRateFieldMessage"
                                 << "Risk-free rate must be between -5% and 30%."
                                 << "-5";
        QTest::newRow("yield 31") << ""
                                  << "comparativeYieldField"
                                  << "31"
                                  << "comparativeYieldFieldMessage"
                                  << "Continuous dividend yield must be between 0% and 30%."
                                  << "2";
        // The allowed days lie strictly between 0 and the horizon, which is 365 here. Day 400 is
        // outside, and 364 is the last one accepted.
        QTest::newRow("ex-day past the horizon")
            << "cash schedule"
            << "comparativeCashDay_0"
            << "400"
            << "comparativeCashDayMessage_0"
            << "Cash dividend ex-days must fall strictly inside (0, 365) days."
            << "364";
        QTest::newRow("amount 0") << "cash schedule"
                                  << "comparativeCashAmount_0"
                                  << "0"
                                  << "comparativeCashAmountMessage_0"
                                  << "Cash dividend amount must be strictly positive."
                                  << "0.5";
        // The first dividend stands on day 90 and the added one opens on day 120, so typing 90
        // into the second makes them collide. The refusal belongs to the row just edited, not to
        // the first.
        QTest::newRow("a second row on the first's day") << "second cash row"
                                                         << "comparativeCashDay_1"
                                                         << "90"
                                                         << "comparativeCashDayMessage_1"
                                                         << "Cash dividend ex-dates must be unique."
                                                         << "91";
    }

    void everyRefusalOfTheFormStandsBesideItsEntry()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, line);
        QFETCH(QString, refusal);
        QFETCH(QString, mended);
        // The rows write their numbers with a point, as in "0.01" and "0.5". Fixing the locale
        // keeps the user's settings from changing how they are read.
        const LocaleEntryRows::DefaultLocale userLocale(QStringLiteral("en_US"));
        m_service.route("POST", Client::valuationPath,
                        Reply::text(200, ComparativeFixtures::exhibitBytes(), "application/json"));
        model().setCapabilities(CapabilitiesResponseDTO{});
        makeActive();
        QTRY_VERIFY(model().currentResponse());
        chooseModule(ComparativeModuleTab::parameters);
        if (!setUp.isEmpty())
            chooseTab(QStringLiteral("comparativeTreatmentPicker"),
                      QStringLiteral("cash_schedule"));
        // The schedule already has one dividend when the form turns to it, so one press of the add
        // button gives the second row, with index 1.
        if (setUp == QLatin1String("second cash row")) {
            click(QStringLiteral("comparativeAddCashDividendButton"));
            QTRY_VERIFY(find(QStringLiteral("comparativeCashDay_1")));
        }
        auto* input = find<QLineEdit>(field);
        QVERIFY2(input, qPrintable(field));
        // Backspace empties the field, so what is typed is all it holds. No Return or Tab follows
        // the text: the run shortcut alone must commit and check it.
        const auto runFromTheField = [input](const QString& text) {
            input->setFocus();
            input->selectAll();
            QTest::keyClick(input, Qt::Key_Backspace);
            QTest::keyClicks(input, text);
            QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);
        };

        runFromTheField(typed);
        QCOMPARE(shownRefusal(line), refusal);
        QCOMPARE(bannerText(QStringLiteral("comparativeErrorBanner")), QString());
        QCOMPARE(screen().activeModuleTab(), ComparativeModuleTab::parameters);
        QCOMPARE(QApplication::focusWidget(), input);
        // The line is the form's only word on it: no other field speaks.
        for (auto* other : screen().findChildren<ConsoleFieldMessage*>())
            QVERIFY2(other->objectName() == line || other->message().isEmpty(),
                     qPrintable(other->objectName()));
        // Nothing was edited since the first refusal. The check therefore has to be made at each
        // run, not only when an entry changes; otherwise the second press would send the refused
        // value or say nothing.
        QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier); // again, from the keyboard
        QCOMPARE(shownRefusal(line), refusal);
        QCOMPARE(m_service.requestCount(Client::valuationPath), 0);

        // The same field, still focused on the same tab, takes the corrected value. Exactly one
        // request in all proves that neither of the two refused runs reached the service.
        runFromTheField(mended);
        QCOMPARE(shownRefusal(line), QString());
        QTRY_COMPARE(m_service.requestCount(Client::valuationPath), 1);
        QTRY_VERIFY(!model().isLoading());
        QCOMPARE(bannerText(QStringLiteral("comparativeErrorBanner")), QString());
    }

    // A run refused while the form is elsewhere (the toolbar's, from another tab) turns to the
    // form, the keyboard in the refused entry beside its reason, and stays there; so does an
    // empty cash schedule, said beneath its add button.
    void aRefusedRunFromAnotherTabTurnsToTheEntry_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QSize>("size");
        const QSize roomy(1280, 900);
        QTest::newRow("valuation, horizon 0")
            << int(ComparativeModuleTab::valuation) << "horizon" << roomy;
        QTest::newRow("inspector, horizon 0")
            << int(ComparativeModuleTab::diagnostics) << "horizon" << roomy;
        QTest::newRow("valuation, no cash dividend")
            << int(ComparativeModuleTab::valuation) << "schedule" << roomy;
        // The yield stands low in the form, so at this size it begins outside the visible part or
        // under the floating banners. The row tests that the form scrolls far enough for both the
        // field and its reason.
        QTest::newRow("valuation, yield 31 low on the smallest screen, under the banners")
            << int(ComparativeModuleTab::valuation) << "yield" << smallestScreen;
    }

    void aRefusedRunFromAnotherTabTurnsToTheEntry()
    {
        QFETCH(int, from);
        QFETCH(QString, fault);
        QFETCH(QSize, size);
        model().setCapabilities(CapabilitiesResponseDTO{});
        screen().resize(size);
        makeActive();
        QTRY_VERIFY(model().currentResponse());
        // The name of the widget that must get the keyboard, the name of its message line, and the
        // text expected there.
        QString entry, line, refusal;
        // The faults are set in the model and not typed, so no field has refused anything before
        // the run. Only the run's own check can find them and bring the form up.
        if (fault == QLatin1String("schedule")) {
            model().setDividendTreatment(QStringLiteral("cash_schedule"));
            model().setCashDividends({});
            // An empty schedule has no row to correct, so the keyboard goes to the button that
            // adds one. That is the entry the user needs next.
            entry = QStringLiteral("comparativeAddCashDividendButton");
            line = QStringLiteral("comparativeCashScheduleMessage");
            refusal =
                QStringLiteral("Add at least one cash dividend or switch to continuous yield.");
        } else if (fault == QLatin1String("yield")) {
            model().setContinuousYieldPct(31);
            entry = QStringLiteral("comparativeYieldField");
            line = QStringLiteral("comparativeYieldFieldMessage");
            refusal = QStringLiteral("Continuous dividend yield must be between 0% and 30%.");
        } else {
            model().setHorizonDays(0);
            entry = QStringLiteral("comparativeHorizonField");
            line = QStringLiteral("comparativeHorizonFieldMessage");
            refusal = QStringLiteral("Horizon must be between 1 and 730 calendar days.");
        }
        // The view check further down subtracts the space taken by the banners, so one has to be
        // on show. The start-up's status provides it.
        QVERIFY(!bannerText(QStringLiteral("comparativeStatusBanner")).isEmpty());
        chooseModule(ComparativeModuleTab(from));
        click(QStringLiteral("runValuationButton"));
        QCOMPARE(screen().activeModuleTab(), ComparativeModuleTab::parameters);
        QCOMPARE(shownRefusal(line), refusal);
        QCOMPARE(QApplication::focusWidget(), find(entry));
        QCOMPARE(bannerText(QStringLiteral("comparativeErrorBanner")), QString());
        settle();
        // In view with its reason: under the toolbar, above the banners' tray.
        auto* area = find<QScrollArea>(QStringLiteral("comparativeScrollArea"));
        // The rectangle of the scroll area that can be seen, in global coordinates, so that it can
        // be compared with screenRect() of the entry and of its message.
        QRect visible(area->viewport()->mapToGlobal(QPoint()), area->viewport()->size());
        auto* tray = ConsoleBannerArea::of(&screen());
        QVERIFY(tray && tray->isVisible());
        // bottom() is the last row inside, so the row just above the tray is its top minus 1: with
        // the tray at y = 500 the visible part ends at 499. The minimum keeps the viewport's own
        // end when the tray lies below it.
        visible.setBottom(std::min(visible.bottom(), tray->mapToGlobal(QPoint()).y() - 1));
        QVERIFY2(visible.contains(screenRect(find(entry))), qPrintable(entry));
        QVERIFY2(visible.contains(screenRect(find(line))), qPrintable(line));
        // A run that ended normally would turn to the valuation a moment later. The 50 ms give
        // such a late turn time to show itself before the tab is compared again.
        QTest::qWait(50);
        QCOMPARE(screen().activeModuleTab(), ComparativeModuleTab::parameters);
        QCOMPARE(m_service.requestCount(Client::valuationPath), 0);

        // Another tab and back: the reason still stands beside the entry.
        chooseModule(ComparativeModuleTab::diagnostics);
        chooseModule(ComparativeModuleTab::parameters);
        QCOMPARE(shownRefusal(line), refusal);
    }

    // A valuation the service holds while the user types another strike lands with its figures,
    // and says where they are shown (the cards and the Greeks) what it was valued for, until the
    // next valuation.
    void aValuationLandingAfterAnEditSaysWhatItWasValuedFor()
    {
        m_service.route("GET", Client::capabilitiesPath, capabilitiesReply());
        m_service.routeHandler(
            "POST", Client::valuationPath, [](const FakeResearchService::Request& request) {
                // The 800 ms are the time the test has for typing the new strike before the
                // figures land. The waits for the end of the run allow 3,000 ms, well above the
                // delay.
                return held(Reply::text(200, ComparativeFixtures::echoedValuation(request.body),
                                        "application/json"),
                            800ms);
            });
        makeActive();
        QTRY_VERIFY(model().currentResponse());
        chooseModule(ComparativeModuleTab::parameters);
        click(QStringLiteral("runComparativeValuationButton"));
        QTRY_COMPARE(m_service.requestCount(Client::valuationPath), 1);
        type(QStringLiteral("comparativeStrikeField"), QStringLiteral("110"));
        QCOMPARE(model().strike(), 110.0);
        QTRY_VERIFY_WITH_TIMEOUT(!model().isLoading(), 3000);
        QCOMPARE(bannerText(QStringLiteral("comparativeStatusBanner")),
                 QStringLiteral("Evaluated SYNTH in 1352.1 ms"));

        // Both figures are needed to read this: the echo returns the strike of 100 that was sent,
        // while the form has moved on to 110. The notice names only what differs.
        const QString notice = QStringLiteral(
            "These figures were valued for SYNTH 100 PUT with strike $100, not the form's $110. "
            "The form's inputs have not been valued yet.");
        for (const ComparativeModuleTab tab :
             {ComparativeModuleTab::valuation, ComparativeModuleTab::diagnostics}) {
            chooseModule(tab);
            QCOMPARE(bannerText(QStringLiteral("comparativeFiguresNotice")), notice);
        }
        chooseModule(ComparativeModuleTab::valuation);
        auto* cards = find(QStringLiteral("comparativeEngineCards"));
        QVERIFY(cards);
        QVERIFY(followsInReadingOrder(find(QStringLiteral("comparativeFiguresNotice")), cards));

        // The next valuation is the form's: the notice is gone.
        click(QStringLiteral("runValuationButton"));
        QTRY_COMPARE(m_service.requestCount(Client::valuationPath), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!model().isLoading(), 3000);
        QCOMPARE(bannerText(QStringLiteral("comparativeFiguresNotice")), QString());
        // The second request was built from the edited form, so the echoed strike is now 110.
        // Figures and form agree, which is why the notice must be gone.
        QCOMPARE(model().currentResponse()->artifact.request.strike, 110.0);
    }

    // The run button stretches across the width its row leaves beside the exhibit button, and
    // over the whole row where the two do not fit side by side.
    void theFormsRunButtonFillsItsRow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default window") << QSize(1182, 800);
        QTest::newRow("smallest window") << smallestScreen;
    }

    void theFormsRunButtonFillsItsRow()
    {
        QFETCH(QSize, size);
        model().setCapabilities(CapabilitiesResponseDTO{});
        screen().resize(size);
        chooseModule(ComparativeModuleTab::parameters);
        settle();
        auto* row = find(QStringLiteral("comparativeActionRow"));
        auto* run = find(QStringLiteral("runComparativeValuationButton"));
        auto* exhibit = find(QStringLiteral("loadReferenceExhibitButton"));
        // Both boxes are taken in the coordinates of their common row, whatever widgets lie
        // between, so that their edges can be compared directly.
        const QRect runBox(run->mapTo(row, QPoint()), run->size());
        const QRect exhibitBox(exhibit->mapTo(row, QPoint()), exhibit->size());
        QVERIFY2(run->width() > run->sizeHint().width(), "the run button kept its own width");
        // A row of width 700 has columns 0 to 699, and right() gives the last one, hence the width
        // minus 1.
        QCOMPARE(exhibitBox.right(), row->width() - 1);
        // The tops and bottoms decide which layout is in use, so a single test serves both widths.
        // Edges are inclusive: a run button ending at column 499 leaves columns 500 to 509 free
        // and the exhibit button starts at 510, which gives 499 + 10 = 510 - 1. On separate rows
        // the run button must take the full width.
        if (exhibitBox.top() < runBox.bottom())
            QCOMPARE(runBox.right() + 10, exhibitBox.left() - 1); // side by side, 10 apart
        else
            QCOMPARE(runBox.width(), row->width());
        QVERIFY2(row->rect().contains(runBox) && row->rect().contains(exhibitBox),
                 qPrintable(QStringLiteral("row %1x%2, run at %3,%4, exhibit at %5,%6")
                                .arg(row->width())
                                .arg(row->height())
                                .arg(runBox.x())
                                .arg(runBox.y())
                                .arg(exhibitBox.x())
                                .arg(exhibitBox.y())));
    }

    // A proxy's whole HTML page as the error: the banner shows a few lines and leaves most of the
    // laboratory uncovered; the page is one click away, in a box that scrolls.
    void aProxysErrorPageKeepsTheBannerSmall()
    {
        const QByteArray page = proxyErrorPage();
        // Only the valuation fails. The catalogue succeeds, so the exhibit and its status are in
        // place before the error banner comes.
        m_service.route("GET", Client::capabilitiesPath, capabilitiesReply());
        m_service.route("POST", Client::valuationPath, Reply::text(502, page, "text/html"));
        screen().resize(smallestScreen);
        QTRY_VERIFY(model().currentResponse());
        click(QStringLiteral("runValuationButton"));
        QTRY_VERIFY(!bannerText(QStringLiteral("comparativeErrorBanner")).isEmpty());
        settle();
        auto* banner = find<ConsoleBannerBar>(QStringLiteral("comparativeErrorBanner"));
        // The banner names the failure; the page's markup is only behind "Show Details".
        QCOMPARE(banner->text(), QStringLiteral("Server returned HTTP 502: Bad Gateway"));
        // Taken from the label's real font, so that the height limit holds at whatever size the
        // platform draws the text. The 24 points added below leave room for what surrounds the
        // lines.
        const int lineSpacing =
            QFontMetrics(banner->findChild<ConsoleTextLabel*>(QStringLiteral("bannerText"))->font())
                .lineSpacing();
        QVERIFY2(banner->height() <= ConsoleBannerBar::summaryLineCount * lineSpacing + 24,
                 qPrintable(QStringLiteral("banner %1 points high").arg(banner->height())));
        auto* scroll = find<QScrollArea>(QStringLiteral("comparativeScrollArea"));
        // The banners float over the column's bottom edge: what stays in view is the column
        // above them.
        const auto uncovered = [&] {
            // The banner's parent is the tray that floats over the column. The distance from the
            // top of the scroll area to the top of that tray is the height left for the
            // laboratory, measured in the screen's coordinates.
            return banner->parentWidget()->mapTo(&screen(), QPoint()).y() -
                   scroll->mapTo(&screen(), QPoint()).y();
        };
        QVERIFY2(uncovered() >= smallestScreen.height() / 2,
                 qPrintable(QStringLiteral("the laboratory keeps %1 points").arg(uncovered())));

        QTest::mouseClick(
            banner->findChild<QAbstractButton*>(QStringLiteral("bannerDetailsButton")),
            Qt::LeftButton);
        settle();
        auto* details = banner->findChild<QPlainTextEdit*>(QStringLiteral("bannerDetails"));
        QVERIFY(details->isVisible());
        QCOMPARE(details->toPlainText(), detailsShownOf(QString::fromUtf8(page)));
        // The box must not grow with its 87 KB of text. A height of at most 200 and a scroll bar
        // with somewhere to go together prove that the text scrolls inside it.
        QVERIFY2(details->height() <= 200, qPrintable(QString::number(details->height())));
        QVERIFY(details->verticalScrollBar()->maximum() > 0);
        QVERIFY2(uncovered() >= 150,
                 qPrintable(QStringLiteral("the laboratory keeps %1 points").arg(uncovered())));
    }

    // ---- The controls column

    void presetsFillTheForm()
    {
        m_service.route("GET", Client::capabilitiesPath, capabilitiesReply());
        screen();
        QTRY_VERIFY(model().capabilities());
        chooseModule(ComparativeModuleTab::parameters);
        QVERIFY(find(QStringLiteral("comparativePresetsPanel")));
        click(QStringLiteral("comparativePreset_hull_call_two_cash_dividends"));
        QCOMPARE(model().selectedPresetId(), QStringLiteral("hull_call_two_cash_dividends"));
        QCOMPARE(find<QLineEdit>(QStringLiteral("comparativeSymbolField"))->text(),
                 QStringLiteral("HULL"));
        // The form holds percentages, so the field reads 30, whereas a request carries the
        // volatility as a fraction such as 0.2.
        QCOMPARE(find<QLineEdit>(QStringLiteral("comparativeVolatilityField"))->text(),
                 QStringLiteral("30"));
        // The cash schedule shows its two rows in place of the yield.
        QTRY_VERIFY(find(QStringLiteral("comparativeCashRow_1")));
        // The yield field is hidden and not removed: find() still returns it, so its visibility
        // has to be asked.
        QVERIFY(!find(QStringLiteral("comparativeYieldField"))->isVisible());
        QCOMPARE(find<QLineEdit>(QStringLiteral("comparativeCashDay_1"))->text(),
                 QStringLiteral("152"));
        QCOMPARE(bannerText(QStringLiteral("comparativeStatusBanner")),
                 QStringLiteral("Loaded preset: Hull American Call with Two Cash Dividends"));
        // A preset only fills the form. The user decides when to value it, so no request may have
        // gone out.
        QVERIFY(m_service.requests(Client::valuationPath).isEmpty());
    }

    void cashRowsAreAddedRemovedAndEdited()
    {
        model().setCapabilities(CapabilitiesResponseDTO{});
        screen();
        chooseModule(ComparativeModuleTab::parameters);
        chooseTab(QStringLiteral("comparativeTreatmentPicker"), QStringLiteral("cash_schedule"));
        QCOMPARE(model().dividendTreatment(), QStringLiteral("cash_schedule"));
        QVERIFY(find(QStringLiteral("comparativeCashEditor"))->isVisible());
        click(QStringLiteral("comparativeAddCashDividendButton"));
        QTRY_VERIFY(find(QStringLiteral("comparativeCashRow_1")));
        // Turning to the schedule provides the first dividend, on day 90. The add button makes it
        // two, and the new one opens on day 120.
        QCOMPARE(model().cashDividends().size(), 2);
        QCOMPARE(model().cashDividends().last().daysFromValuation, 120);

        type(QStringLiteral("comparativeCashAmount_1"), QStringLiteral("2.25"));
        QCOMPARE(model().cashDividends().last().amount, 2.25);
        type(QStringLiteral("comparativeCashDay_1"), QStringLiteral("12x"));
        QCOMPARE(model().cashDividends().last().daysFromValuation, 120); // kept on bad text
        QCOMPARE(find<QLineEdit>(QStringLiteral("comparativeCashDay_1"))->text(),
                 QStringLiteral("120"));

        // The id is noted before the removal. Afterwards the list has one entry either way, and
        // only the id proves that the first row went and the second stayed.
        const QUuid second = model().cashDividends().last().id;
        click(QStringLiteral("comparativeCashRemove_0"));
        QTRY_COMPARE(model().cashDividends().size(), 1);
        QCOMPARE(model().cashDividends().first().id, second);
        QTRY_VERIFY(!find(QStringLiteral("comparativeCashRow_1")));
    }

    // A refusal typed against one scenario ends when the laboratory hands the form another (a
    // preset, the exhibit, a restore), even where the field's value stays the same, also for a
    // field built anew when its tab comes back. A run, or a visit to another tab, keeps it.
    void aNewScenarioEndsTheRefusalsOfTheOld_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("fromAnotherTab");
        QTest::addColumn<bool>("ends");
        QTest::newRow("Load Reference Exhibit") << "exhibit" << false << true;
        // The preset's strike is 100, the same as the kept one. A field that cleared its refusal
        // only when its value changed would leave the old message standing here.
        QTest::newRow("a preset of the same strike") << "preset" << false << true;
        QTest::newRow("a saved snapshot") << "saved snapshot" << false << true;
        QTest::newRow("a library snapshot") << "library restore" << false << true;
        QTest::newRow("a library snapshot, from another tab") << "library restore" << true << true;
        QTest::newRow("a run") << "run" << false << false;
        // A change of tab builds the field anew, but it hands over no other scenario. The refusal
        // must therefore come back with the field.
        QTest::newRow("another tab and back") << "nothing" << true << false;
    }

    void aNewScenarioEndsTheRefusalsOfTheOld()
    {
        QFETCH(QString, step);
        QFETCH(bool, fromAnotherTab);
        QFETCH(bool, ends);
        m_service.route("GET", Client::capabilitiesPath, capabilitiesReply());
        m_service.route("POST", Client::valuationPath,
                        Reply::text(200, ComparativeFixtures::exhibitBytes(), "application/json"));
        // A vault in the test's folder. It is made here because only the rows for a library
        // snapshot read from it, while each row goes through the same steps before its own.
        SavedResearchStore vault(m_folder->filePath(QStringLiteral("vault")));
        ConsoleFieldRefusals::install(screen()); // as the window does
        QTRY_VERIFY(model().capabilities() && model().currentResponse());
        // One save serves two kinds of row: it files the exhibit in the vault and also puts it
        // into the model's own saved list, from which the "saved snapshot" row restores.
        model().saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));
        chooseModule(ComparativeModuleTab::parameters);
        // "abc" is refused, so the stored strike stays at 100 and the line beneath the field
        // explains it. This is the refusal whose life the rows follow.
        type(QStringLiteral("comparativeStrikeField"), QStringLiteral("abc"));
        const QString refusal = LocaleNumberEntry::refusal(LocaleNumberEntry::Kind::decimal);
        QCOMPARE(shownRefusal(QStringLiteral("comparativeStrikeFieldMessage")), refusal);
        QCOMPARE(model().strike(), 100.0);

        if (fromAnotherTab)
            chooseModule(ComparativeModuleTab::diagnostics);
        if (step == QLatin1String("exhibit"))
            click(QStringLiteral("loadReferenceExhibitButton"));
        else if (step == QLatin1String("preset"))
            click(QStringLiteral("comparativePreset_hull_deep_itm_put_positive_carry"));
        else if (step == QLatin1String("saved snapshot"))
            model().restoreSavedArtifact(model().savedArtifacts().first());
        else if (step == QLatin1String("library restore"))
            QVERIFY(model().restoreFromConsoleArtifact(vault.artifacts().first()));
        else if (step == QLatin1String("run"))
            click(QStringLiteral("runComparativeValuationButton"));
        // Matters for the row with a run; in the others nothing is on its way and the check passes
        // at once.
        QTRY_VERIFY(!model().isLoading());
        if (fromAnotherTab)
            chooseModule(ComparativeModuleTab::parameters);
        // The strike is 100 before and after each step. If the refusal is gone, it went because
        // the scenario changed and not because the number did.
        QCOMPARE(model().strike(), 100.0);
        QCOMPARE(shownRefusal(QStringLiteral("comparativeStrikeFieldMessage")),
                 ends ? QString() : refusal);
    }

    // The day and the amount of a cash dividend each keep their own refusal on a line of their
    // own beneath the row: one never replaces or clears the other's, and rows added or removed
    // leave the refusals of the others in place.
    void eachCashDividendFieldKeepsItsOwnRefusal()
    {
        model().setCapabilities(CapabilitiesResponseDTO{});
        screen();
        chooseModule(ComparativeModuleTab::parameters);
        chooseTab(QStringLiteral("comparativeTreatmentPicker"), QStringLiteral("cash_schedule"));
        const QString notWhole = LocaleNumberEntry::refusal(LocaleNumberEntry::Kind::whole);
        const QString notANumber = LocaleNumberEntry::refusal(LocaleNumberEntry::Kind::decimal);
        // Gives the two lines of one row, the day's first and the amount's second, with an empty
        // text for a line that is not on show. Comparing the pair catches a message that landed on
        // the wrong line.
        const auto refusals = [this](int row) {
            return QStringList{
                shownRefusal(QStringLiteral("comparativeCashDayMessage_%1").arg(row)),
                shownRefusal(QStringLiteral("comparativeCashAmountMessage_%1").arg(row))};
        };

        type(QStringLiteral("comparativeCashDay_0"), QStringLiteral("12x"));
        QCOMPARE(refusals(0), (QStringList{notWhole, QString()}));
        type(QStringLiteral("comparativeCashAmount_0"), QStringLiteral("abc"));
        QCOMPARE(refusals(0), (QStringList{notWhole, notANumber}));
        // Mending the amount ends its refusal only; the day still holds its kept value.
        type(QStringLiteral("comparativeCashAmount_0"), QStringLiteral("2.5"));
        QCOMPARE(refusals(0), (QStringList{notWhole, QString()}));
        // The refused "12x" left the day at its opening 90, and the corrected amount was taken
        // beside it. So one field of a dividend can be stored while the other still holds a
        // refusal.
        QCOMPARE(model().cashDividends().first().daysFromValuation, 90);
        QCOMPARE(model().cashDividends().first().amount, 2.5);

        click(QStringLiteral("comparativeAddCashDividendButton"));
        QTRY_VERIFY(find(QStringLiteral("comparativeCashRow_1")));
        QCOMPARE(refusals(0), (QStringList{notWhole, QString()}));
        QCOMPARE(refusals(1), (QStringList{QString(), QString()}));
        type(QStringLiteral("comparativeCashAmount_1"), QStringLiteral("x"));
        click(QStringLiteral("comparativeAddCashDividendButton"));
        QTRY_VERIFY(find(QStringLiteral("comparativeCashRow_2")));
        QCOMPARE(refusals(0), (QStringList{notWhole, QString()}));
        QCOMPARE(refusals(1), (QStringList{QString(), notANumber}));

        // The first row goes: the others move up with their refusals.
        click(QStringLiteral("comparativeCashRemove_0"));
        QTRY_VERIFY(!find(QStringLiteral("comparativeCashRow_2")));
        // What was row 1, with a good day and a refused amount, is now row 0, and the untouched
        // third row is now row 1. The refusals of the removed row are gone with it.
        QCOMPARE(refusals(0), (QStringList{QString(), notANumber}));
        QCOMPARE(refusals(1), (QStringList{QString(), QString()}));
        // The day on show proves that the refusal moved together with its own dividend: the row
        // added first had opened on day 120, while the removed one stood on 90.
        QCOMPARE(find<QLineEdit>(QStringLiteral("comparativeCashDay_0"))->text(),
                 QStringLiteral("120"));
    }

    // Tab walks the cash rows in the order they stand, then the add button, also for rows added
    // after the form was built.
    void tabWalksTheCashRowsInOrder()
    {
        model().setCapabilities(CapabilitiesResponseDTO{});
        makeActive();
        chooseModule(ComparativeModuleTab::parameters);
        chooseTab(QStringLiteral("comparativeTreatmentPicker"), QStringLiteral("cash_schedule"));
        click(QStringLiteral("comparativeAddCashDividendButton"));
        QTRY_VERIFY(find(QStringLiteral("comparativeCashRow_1")));
        find(QStringLiteral("comparativeCashDay_0"))->setFocus(Qt::TabFocusReason);
        QStringList reached;
        // Six presses: the two stops left in row 0, the three of row 1, and the add button. The
        // names are collected and compared in one go, so that a failure shows the whole path.
        for (int press = 0; press < 6; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.append(QApplication::focusWidget()->objectName());
        }
        QCOMPARE(reached,
                 (QStringList{"comparativeCashAmount_0", "comparativeCashRemove_0",
                              "comparativeCashDay_1", "comparativeCashAmount_1",
                              "comparativeCashRemove_1", "comparativeAddCashDividendButton"}));
    }

    void numberFieldsKeepTheOldValueOnBadText_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("message"); // beneath the field; empty: none shown
        const QString notANumber = "Not a number (write it as 142.5). The value stays.";
        const QString notWhole = "Not a whole number (write it as 30). The value stays.";
        QTest::newRow("a strike") << "comparativeStrikeField"
                                  << "105.5" << 105.5 << QString();
        QTest::newRow("not a number") << "comparativeStrikeField"
                                      << "nan" << 100.0 << notANumber;
        // Neither 1.5 nor 15: a comma that does not fit the notation makes the whole entry a
        // refusal, and the strike keeps its 100.
        QTest::newRow("a comma") << "comparativeStrikeField"
                                 << "1,5" << 100.0 << notANumber;
        // The second character is the letter o. The digit before it must not be taken as a 9 on
        // its own.
        QTest::newRow("a typo") << "comparativeStrikeField"
                                << "9o" << 100.0 << notANumber;
        QTest::newRow("days") << "comparativeHorizonField"
                              << "180" << 180.0 << QString();
        QTest::newRow("a fraction of a day") << "comparativeHorizonField"
                                             << "180.5" << 365.0 << notWhole;
        QTest::newRow("a mesh") << "comparativeFdMeshField"
                                << "250" << 250.0 << QString();
    }

    void numberFieldsKeepTheOldValueOnBadText()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, message);
        model().setCapabilities(CapabilitiesResponseDTO{});
        screen();
        chooseModule(ComparativeModuleTab::parameters);
        type(field, typed);
        // One column of doubles serves three fields. Everything except the strike and the horizon
        // is read as the mesh, so a row for another field needs a branch of its own here.
        const double actual = field == QLatin1String("comparativeStrikeField") ? model().strike()
                              : field == QLatin1String("comparativeHorizonField")
                                  ? model().horizonDays()
                                  : model().fdSteps();
        QCOMPARE(actual, stored);
        // The old value is shown again, and beneath it why the typed text was dropped.
        auto* shown = find<ConsoleTextLabel>(field + QStringLiteral("Message"));
        QVERIFY(shown);
        QCOMPARE(shown->isVisible() ? shown->text() : QString(), message);
        if (!message.isEmpty()) {
            // 90 is valid both as a decimal strike and as a whole number of days, so the same
            // correction fits the refused rows of either field.
            type(field, QStringLiteral("90"));
            QVERIFY(!shown->isVisible()); // a number taken ends the message
        }
    }

    // The console's one rule for typed numbers, through the rate (a decimal) and the horizon (a
    // whole number), typed key by key and ended with Return, by leaving the field, or both.
    void decimalFieldReadsTheLocale_data()
    {
        LocaleEntryRows::addColumns();
        LocaleEntryRows::addRows(LocaleEntryRows::Kind::decimal);
    }
    void decimalFieldReadsTheLocale()
    {
        // The horizon is the field a row clicks on when it ends by leaving the entry. The lambda
        // reads the model at each call, which lets the helper compare the value before and after
        // the typing.
        typeUnderTheLocale(LocaleEntryRows::Kind::decimal, QStringLiteral("comparativeRateField"),
                           QStringLiteral("comparativeHorizonField"),
                           QStringLiteral("comparativeRateFieldMessage"),
                           [this] { return model().riskFreeRatePct(); });
    }
    void wholeNumberFieldReadsTheLocale_data()
    {
        LocaleEntryRows::addColumns();
        LocaleEntryRows::addRows(LocaleEntryRows::Kind::whole);
    }
    void wholeNumberFieldReadsTheLocale()
    {
        typeUnderTheLocale(LocaleEntryRows::Kind::whole, QStringLiteral("comparativeHorizonField"),
                           QStringLiteral("comparativeRateField"),
                           QStringLiteral("comparativeHorizonFieldMessage"),
                           [this] { return double(model().horizonDays()); });
    }
    // The cash schedule's day and amount take the same rule and each say their refusal beneath
    // their row, on a line of their own.
    void cashDividendDayReadsTheLocale_data()
    {
        LocaleEntryRows::addColumns();
        LocaleEntryRows::addRows(LocaleEntryRows::Kind::whole);
    }
    void cashDividendDayReadsTheLocale()
    {
        // The field and the stored value both belong to the schedule's first dividend. It is there
        // as soon as the form turns to the cash schedule, so no row has to be added before the
        // helper reads it.
        typeUnderTheLocale(LocaleEntryRows::Kind::whole, QStringLiteral("comparativeCashDay_0"),
                           QStringLiteral("comparativeCashAmount_0"),
                           QStringLiteral("comparativeCashDayMessage_0"), [this] {
                               return double(model().cashDividends().first().daysFromValuation);
                           });
    }
    void cashDividendAmountReadsTheLocale_data()
    {
        LocaleEntryRows::addColumns();
        LocaleEntryRows::addRows(LocaleEntryRows::Kind::decimal);
    }
    void cashDividendAmountReadsTheLocale()
    {
        // The amount is a decimal, so its rows differ from those of the day beside it. A row that
        // ends with a click lands in that day field, which checks that leaving one field of a
        // dividend does not disturb the other.
        typeUnderTheLocale(LocaleEntryRows::Kind::decimal,
                           QStringLiteral("comparativeCashAmount_0"),
                           QStringLiteral("comparativeCashDay_0"),
                           QStringLiteral("comparativeCashAmountMessage_0"),
                           [this] { return model().cashDividends().first().amount; });
    }

    // A field's message has its room kept beneath the field: it comes and goes without moving
    // any control of the form, and reads whole at the smallest window.
    void anInlineMessageMovesNothing()
    {
        model().setCapabilities(CapabilitiesResponseDTO{});
        screen().resize(smallestScreen);
        chooseModule(ComparativeModuleTab::parameters);
        settle();
        QWidget* column = screen().activeColumn();
        // Collects the place and size of each visible control that can take the focus. They are
        // measured in the column's own coordinates, so that scrolling does not count as a move; a
        // label without focus is not in the list, so the message's own coming and going does not
        // disturb the comparison.
        const auto places = [column] {
            QList<QRect> boxes;
            for (QWidget* control : column->findChildren<QWidget*>())
                if (control->isVisible() && control->focusPolicy() != Qt::NoFocus)
                    boxes.append(QRect(control->mapTo(column, QPoint()), control->size()));
            return boxes;
        };
        const QList<QRect> before = places();
        type(QStringLiteral("comparativeRateField"), QStringLiteral("abc"));
        settle();
        auto* message = find<ConsoleTextLabel>(QStringLiteral("comparativeRateFieldMessage"));
        QVERIFY(message->isVisible());
        // A message squeezed into its reserved space would also move nothing. This makes sure the
        // space is wide enough for the whole sentence at the smallest size.
        QVERIFY2(message->showsWholeText(message->width()), qPrintable(message->text()));
        QCOMPARE(places(), before);
        type(QStringLiteral("comparativeRateField"), QStringLiteral("4.5"));
        settle();
        QVERIFY(!message->isVisible());
        QCOMPARE(places(), before);
    }

    void modesAndStudiesFollowTheForm()
    {
        model().setCapabilities(CapabilitiesResponseDTO{});
        screen();
        chooseModule(ComparativeModuleTab::parameters);
        chooseTab(QStringLiteral("comparativeInputModePicker"), QStringLiteral("authorized_quote"));
        QCOMPARE(model().inputMode(), QStringLiteral("authorized_quote"));
        QVERIFY(!find(QStringLiteral("comparativeSpotField"))->isVisible());
        QVERIFY(find(QStringLiteral("comparativeQuoteSpotSentence"))->isVisible());
        chooseTab(QStringLiteral("comparativeInputModePicker"), QStringLiteral("hypothetical"));
        // The spot was hidden while the quote mode was on and must come back with its value of 80,
        // so a detour through the other mode loses nothing.
        QCOMPARE(find<QLineEdit>(QStringLiteral("comparativeSpotField"))->text(),
                 QStringLiteral("80"));

        model().setIncludeSurface(false); // the two flags apart: the combined switch reads off
        auto* combined = find<QCheckBox>(QStringLiteral("comparativeConvergenceSurfaceToggle"));
        QVERIFY(!combined->isChecked());
        // From the mixed state the first click turns both flags on, the second turns both off.
        // Each click sets the two together, so they are no longer apart after it.
        QTest::mouseClick(combined, Qt::LeftButton);
        QVERIFY(model().includeConvergence() && model().includeSurface());
        QTest::mouseClick(combined, Qt::LeftButton);
        QVERIFY(!model().includeConvergence() && !model().includeSurface());
    }

    // ---- The centre canvas

    void engineCardsAndPlaceholders()
    {
        ComparativeValuationResponseDTO response = exhibit();
        // The third engine is the one with the id american_fd_v1, whose card is looked up below.
        // The reference changes the copy in place before the model is given it.
        EngineValuationDTO& fd = response.artifact.result.engines[2];
        fd.status = QStringLiteral("domain_restricted");
        // An invented role value. The card must still show plain words, expected below as "Not
        // Applicable", and not this raw text.
        fd.applicabilityRole = QStringLiteral("something_new");
        fd.modelValue.reset();
        fd.incompatibilityReason = QStringLiteral("Cash dividends are not supported.");
        // The surface is taken away with a reason, the sweeps without one. So the chart panel must
        // quote the given reason in one case and fall back on a sentence of its own in the other.
        response.artifact.result.surface.reset();
        response.artifact.result.surfaceUnavailableReason = QStringLiteral("Surface skipped.");
        response.artifact.result.sensitivities.reset();
        model().setCapabilities(CapabilitiesResponseDTO{});
        // Set before the screen is built. The start-up finds a catalogue and a valuation and
        // leaves both alone, so the cards show this altered response and not the plain exhibit.
        model().setCurrentResponse(response);
        screen();

        QWidget* lattice = find(QStringLiteral("engineCard_crr_american_v1"));
        QCOMPARE(labelText(lattice, QStringLiteral("engineValue")),
                 QStringLiteral("$20.0000 / sh"));
        QCOMPARE(labelText(lattice, QStringLiteral("engineControlVariate")),
                 QStringLiteral("Control Variate: $20.0019"));
        // At spot 80 and strike 100 a put is worth 100 - 80 = 20 if exercised at once. The lattice
        // value is that same 20, so nothing is left above the intrinsic value.
        QCOMPARE(labelText(lattice, QStringLiteral("engineExtrinsic")),
                 QStringLiteral("Extrinsic: 0.0000"));
        QWidget* restricted = find(QStringLiteral("engineCard_american_fd_v1"));
        QCOMPARE(restricted->findChild<ConsoleBadge*>()->text(),
                 QStringLiteral("Domain Restricted"));
        QCOMPARE(labelText(restricted, QStringLiteral("engineRole")),
                 QStringLiteral("Not Applicable"));
        QCOMPARE(labelText(restricted, QStringLiteral("engineValue")),
                 QStringLiteral("Not Computed"));
        QCOMPARE(labelText(restricted, QStringLiteral("engineIncompatibilityReason")),
                 QStringLiteral("Cash dividends are not supported."));
        QCOMPARE(
            labelText(find(QStringLiteral("comparativeCenterCanvas")),
                      QStringLiteral("comparativeProvenanceDetail")),
            QStringLiteral("Spot 80.00 \u00b7 Classification: hypothetical_user_supplied \u00b7 "
                           "Source: hypothetical_user_supplied \u00b7 Contract: American "
                           "(continuous_yield)"));

        QCOMPARE(labelText(find(QStringLiteral("comparativeChartPanel")),
                           QStringLiteral("comparativeChartPlaceholderText")),
                 QStringLiteral("Sensitivity sweeps omitted in this artifact."));
        chooseTab(QStringLiteral("comparativeChartTabPicker"),
                  QStringLiteral("2D Value & Boundary"));
        QCOMPARE(find<ConsolePanelCard>(QStringLiteral("comparativeChartPanel"))->title(),
                 QStringLiteral("2D Value & Boundary"));
        QTRY_COMPARE(labelText(find(QStringLiteral("comparativeChartPanel")),
                               QStringLiteral("comparativeChartPlaceholderText")),
                     QStringLiteral("Surface skipped."));
        chooseTab(QStringLiteral("comparativeChartTabPicker"), QStringLiteral("Convergence"));
        QTRY_VERIFY(find(QStringLiteral("convergenceLadderChart")));
        QCOMPARE(screen().activeChartTab(), ComparativeChartTab::convergence);
        // The chart tab is the screen's: it survives a change of module tab.
        chooseModule(ComparativeModuleTab::parameters);
        chooseModule(ComparativeModuleTab::valuation);
        QVERIFY(find(QStringLiteral("convergenceLadderChart")));
    }

    // Tab walks the Valuation & Charts page as it is read: left to right along a row, then the
    // rows below, on every chart tab, from the module tabs to the end of the page.
    void tabFollowsReadingOrderOnTheValuationPage_data()
    {
        QTest::addColumn<QString>("chartTab");
        for (const ComparativeChartTab tab : ComparativeChartTabs::all())
            QTest::newRow(qPrintable(ComparativeChartTabs::rawValue(tab)))
                << ComparativeChartTabs::rawValue(tab);
    }

    void tabFollowsReadingOrderOnTheValuationPage()
    {
        QFETCH(QString, chartTab);
        model().setCapabilities(CapabilitiesResponseDTO{});
        makeActive();
        QTRY_VERIFY(model().currentResponse());
        chooseTab(QStringLiteral("comparativeChartTabPicker"), chartTab);
        settle();
        QWidget* page = screen().activeColumn();
        // The walk starts on the selected chart tab. The focus reason is the one a real Tab would
        // give, so the strip behaves as it does for a keyboard user.
        find<ConsoleSegmentedTabStrip>(QStringLiteral("comparativeChartTabPicker"))
            ->buttonFor(chartTab)
            ->setFocus(Qt::TabFocusReason);
        QList<QWidget*> reached{QApplication::focusWidget()};
        // The 40 is a stop against a walk that does not end. A page with more tab stops than the
        // walk can collect fails the comparison of the sets below, and then this number has to
        // grow.
        for (int press = 0; press < 40; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            // Three ways for the walk to end: no widget has the focus, the focus has left the
            // page, or it has come round to a control already visited.
            if (!focused || !page->isAncestorOf(focused) || reached.contains(focused))
                break; // off the page
            reached.append(focused);
        }
        // Every control of the page is reached, each once.
        QSet<QWidget*> controls;
        for (QWidget* widget : page->findChildren<QWidget*>())
            if (widget->isVisible() && widget->isEnabled() &&
                (widget->focusPolicy() & Qt::TabFocus))
                controls.insert(widget);
        // The sets are compared without order, so this finds controls that Tab skips; the loop
        // below then checks the sequence. As the walk starts at the chart tabs, it also demands
        // that no control of the page comes before them.
        QCOMPARE(QSet<QWidget*>(reached.cbegin(), reached.cend()), controls);
        for (qsizetype i = 1; i < reached.size(); ++i)
            QVERIFY2(followsInReadingOrder(reached[i - 1], reached[i]),
                     qPrintable(QStringLiteral("Tab goes from %1 at %2,%3 to %4 at %5,%6")
                                    .arg(reached[i - 1]->objectName())
                                    .arg(screenRect(reached[i - 1]).x())
                                    .arg(screenRect(reached[i - 1]).y())
                                    .arg(reached[i]->objectName())
                                    .arg(screenRect(reached[i]).x())
                                    .arg(screenRect(reached[i]).y())));
    }

    // Any number of engines and any id fit the canvas at the smallest window: the cards wrap
    // onto even rows, a long id ends in "…" with the whole id in its tool tip, and the page
    // never grows wider than the screen.
    void engineCardsFitTheCanvas_data()
    {
        QTest::addColumn<int>("engines");
        QTest::addColumn<int>("idLength");
        QTest::addColumn<int>("rows");
        QTest::newRow("three engines") << 3 << 0 << 1;
        QTest::newRow("six engines") << 6 << 0 << 2;
        QTest::newRow("a 200-character engine id") << 3 << 200 << 1;
    }

    void engineCardsFitTheCanvas()
    {
        QFETCH(int, engines);
        QFETCH(int, idLength);
        QFETCH(int, rows);
        ComparativeValuationResponseDTO response = exhibit();
        QList<EngineValuationDTO>& list = response.artifact.result.engines;
        // The exhibit has three engines, and the extra ones are copies of them in turn: i = 3
        // copies the first, 4 the second, 5 the third. The suffix keeps the ids apart, as in
        // "_variant_3". The copy is made before the append, which may move the list's storage.
        for (int i = int(list.size()); i < engines; ++i) {
            EngineValuationDTO extra = list[i % 3];
            extra.engineId += QStringLiteral("_variant_%1").arg(i);
            list.append(extra);
        }
        // A single unbroken word of 200 letters offers no place to wrap, so it can only be
        // shortened or make the card wider. A length of 0 leaves the engine's own id.
        if (idLength > 0)
            list[0].engineId = QString(idLength, u'x');
        model().setCapabilities(CapabilitiesResponseDTO{});
        model().setCurrentResponse(response);
        screen().resize(smallestScreen);
        settle();

        auto* scroll = find<QScrollArea>(QStringLiteral("comparativeScrollArea"));
        // A scroll bar whose maximum is 0 has nothing to scroll to: the page is not wider than the
        // viewport.
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        QVERIFY2(scroll->widget()->width() <= scroll->viewport()->width(),
                 qPrintable(QStringLiteral("the page is %1 points wide in %2")
                                .arg(scroll->widget()->width())
                                .arg(scroll->viewport()->width())));
        QWidget* row = find(QStringLiteral("comparativeEngineCards"));
        const QList<ComparativeEngineCard*> cards = row->findChildren<ComparativeEngineCard*>();
        QCOMPARE(cards.size(), engines);
        // Cards on one row share the same y, so the number of different values is the number of
        // rows.
        QSet<int> tops;
        for (ComparativeEngineCard* card : cards) {
            QVERIFY2(row->rect().contains(card->geometry()), qPrintable(card->objectName()));
            tops.insert(card->y());
            // Cards on one row are equally tall.
            for (ComparativeEngineCard* other : cards)
                if (other->y() == card->y())
                    QCOMPARE(other->height(), card->height());
        }
        QCOMPARE(tops.size(), rows);
        auto* panel = find(QStringLiteral("comparativeChartPanel"));
        // The panel's right edge, measured in the viewport, must not pass its width. It is checked
        // apart from the page's width because a child can reach beyond its parent.
        QVERIFY(panel->mapTo(scroll->viewport(), QPoint(panel->width(), 0)).x() <=
                scroll->viewport()->width());

        auto* firstId = cards.first()->findChild<ConsoleTextLabel*>(QStringLiteral("engineId"));
        if (idLength > 0) {
            QVERIFY(!firstId->showsWholeText(firstId->width()));
            QCOMPARE(shownToolTip(*firstId), list[0].engineId);
        } else {
            QVERIFY(firstId->showsWholeText(firstId->width()));
            QVERIFY(shownToolTip(*firstId).isEmpty());
        }
    }

    // A saved offline exhibit, restored, still says it is the offline exhibit.
    void aRestoredExhibitKeepsItsOfflineLabel()
    {
        model().setCapabilities(CapabilitiesResponseDTO{});
        screen();
        QTRY_VERIFY(model().isOfflineReferenceExhibit());
        chooseModule(ComparativeModuleTab::diagnostics);
        click(QStringLiteral("comparativeSaveSnapshotButton"));
        ComparativeValuationResponseDTO live = exhibit(); // a live valuation on display meanwhile
        // Another input digest makes this a different artifact from the one just saved, so the
        // restore has a real change to make.
        live.artifact.inputSha256 = QString(64, u'b');
        model().setCurrentResponse(live);
        // The label does not follow from the response, since a live reply may hold the same
        // figures. The flag is therefore cleared by hand, as the display of a live valuation needs
        // it.
        model().setIsOfflineReferenceExhibit(false);
        QTRY_VERIFY(find(QStringLiteral("comparativeSavedSnapshot_0")));
        click(QStringLiteral("comparativeSavedSnapshot_0"));
        // The flag was false a moment ago, so it can only have come back with the saved snapshot.
        QVERIFY(model().isOfflineReferenceExhibit());
        chooseModule(ComparativeModuleTab::valuation);
        QCOMPARE(labelText(find(QStringLiteral("comparativeCenterCanvas")),
                           QStringLiteral("comparativeProvenanceHeadline")),
                 QStringLiteral("Offline Python Reference Exhibit \u00b7 Theoretical Valuation "
                                "Only"));
    }

    // A restore, a saved snapshot or the exhibit that takes the screen from a run the service
    // still holds gives the run buttons back at once; when the held run ends, it changes neither
    // what is shown nor the tab the user is on.
    void aRestoreGivesTheRunButtonsBackAtOnce_data()
    {
        QTest::addColumn<QString>("winner");
        QTest::newRow("library restore") << "library restore";
        QTest::newRow("saved snapshot") << "saved snapshot";
        QTest::newRow("Load Reference Exhibit") << "exhibit";
    }

    void aRestoreGivesTheRunButtonsBackAtOnce()
    {
        QFETCH(QString, winner);
        m_service.route("GET", Client::capabilitiesPath, capabilitiesReply());
        // The held reply carries the symbol LATE. If it were applied after the restore, the symbol
        // at the end of the test would give it away.
        ComparativeValuationResponseDTO late = exhibit();
        late.artifact.request.symbol = QStringLiteral("LATE");
        m_service.route(
            "POST", Client::valuationPath,
            held(Reply::text(200, ComparativeJSONCodec::encode(late), "application/json"), 1500ms));
        SavedResearchStore vault(m_folder->filePath(QStringLiteral("vault")));
        screen();
        QTRY_VERIFY(model().currentResponse());
        // This save fills the vault and the model's saved list alike, so the rows for the library
        // and for the saved snapshot both find an artifact to restore.
        model().saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));

        click(QStringLiteral("runValuationButton"));
        QTRY_COMPARE(m_service.requestCount(Client::valuationPath), 1);
        QVERIFY(!find<QAbstractButton>(QStringLiteral("runValuationButton"))->isEnabled());
        // The tab the user ends on: the restore from the library leaves the valuation in place,
        // the two others are clicked on a tab of their own. The late reply must not move the
        // screen away from it.
        ComparativeModuleTab tab = ComparativeModuleTab::valuation;
        if (winner == QLatin1String("library restore")) {
            QVERIFY(model().restoreFromConsoleArtifact(vault.artifacts().first()));
        } else if (winner == QLatin1String("saved snapshot")) {
            tab = ComparativeModuleTab::diagnostics;
            chooseModule(tab);
            click(QStringLiteral("comparativeSavedSnapshot_0"));
        } else {
            tab = ComparativeModuleTab::parameters;
            chooseModule(tab);
            click(QStringLiteral("loadReferenceExhibitButton"));
        }
        // At once, while the service still holds the run.
        QVERIFY(find<QAbstractButton>(QStringLiteral("runValuationButton"))->isEnabled());
        QVERIFY(screen().runAction()->isEnabled());
        QVERIFY(!find(QStringLiteral("comparativeBusyIndicator"))->isVisible());
        if (tab == ComparativeModuleTab::parameters)
            QVERIFY(find<QAbstractButton>(QStringLiteral("runComparativeValuationButton"))
                        ->isEnabled());
        // Still one: the restore itself asks the service for nothing, so the buttons are not
        // enabled because of some second request that has ended.
        QCOMPARE(m_service.requestCount(Client::valuationPath), 1);

        // The hold of 1,500 ms began before this wait of 1,800 ms, which leaves at least 300 ms
        // for the late reply to be handled and to do whatever it would do.
        QTest::qWait(1800); // the held run has ended
        QCOMPARE(screen().activeModuleTab(), tab);
        QVERIFY(model().currentResponse()->artifact.request.symbol != QStringLiteral("LATE"));
        QVERIFY(find<QAbstractButton>(QStringLiteral("runValuationButton"))->isEnabled());
        QVERIFY(bannerText(QStringLiteral("comparativeErrorBanner")).isEmpty());
    }

    // A live reply holding the very figures of the bundled exhibit reads as a live valuation,
    // and still does once saved and restored, from the saved list or the research library.
    void aLiveValuationKeepsItsHeadlineThroughSaveAndRestore_data()
    {
        QTest::addColumn<bool>("fromLibrary");
        QTest::newRow("saved snapshot") << false;
        QTest::newRow("research library") << true;
    }

    void aLiveValuationKeepsItsHeadlineThroughSaveAndRestore()
    {
        QFETCH(bool, fromLibrary);
        m_service.route("GET", Client::capabilitiesPath, capabilitiesReply());
        // The service answers with the bundled exhibit's own bytes. Figures and digests are then
        // equal, and only the way they arrived can decide between the two headlines.
        m_service.route("POST", Client::valuationPath,
                        Reply::text(200, ComparativeFixtures::exhibitBytes(), "application/json"));
        SavedResearchStore vault(m_folder->filePath(QStringLiteral("vault")));
        screen();
        QTRY_COMPARE(headline(), offlineHeadline);
        click(QStringLiteral("runValuationButton"));
        QTRY_COMPARE(headline(), liveHeadline);
        QCOMPARE(model().currentResponse(), std::optional(exhibit()));

        chooseModule(ComparativeModuleTab::diagnostics);
        if (fromLibrary)
            model().saveToConsoleLibrary(vault, {}); // the window's Ctrl+S
        else
            click(QStringLiteral("comparativeSaveSnapshotButton"));
        QVERIFY(VaultWrites::settle(vault));
        chooseModule(ComparativeModuleTab::parameters);
        // Puts the offline label on screen between saving and restoring. The live headline at the
        // end can then come only from the snapshot.
        click(QStringLiteral("loadReferenceExhibitButton"));
        chooseModule(ComparativeModuleTab::valuation);
        QCOMPARE(headline(), offlineHeadline);

        if (fromLibrary) {
            QVERIFY(model().restoreFromConsoleArtifact(vault.artifacts().first()));
        } else {
            chooseModule(ComparativeModuleTab::diagnostics);
            click(QStringLiteral("comparativeSavedSnapshot_0"));
            chooseModule(ComparativeModuleTab::valuation);
        }
        QCOMPARE(headline(), liveHeadline);
    }

    // ---- The inspector

    void inspectorGreeksAuditAndFindings()
    {
        ComparativeValuationResponseDTO response = exhibit();
        // The first row is delta, and its value for american_fd_v1 is in cell 3. With the value
        // gone that cell must show a dash and not a zero.
        response.artifact.result.greeksComparison.rows[0].americanFdV1.reset();
        model().setCapabilities(CapabilitiesResponseDTO{});
        model().setCurrentResponse(response);
        screen();
        chooseModule(ComparativeModuleTab::diagnostics);
        QWidget* column = screen().activeColumn();
        QCOMPARE(labelText(column, QStringLiteral("greekCell_delta_1")), QStringLiteral("-0.7781"));
        QCOMPARE(labelText(column, QStringLiteral("greekCell_delta_3")), QStringLiteral("\u2014"));
        QCOMPARE(labelText(column, QStringLiteral("greekCell_gamma_4")), QStringLiteral("0.01860"));
        // One precision down each column: four decimals for the engines, five for the spread.
        for (const GreekComparisonRowDTO& row : response.artifact.result.greeksComparison.rows)
            for (int cell = 1; cell <= 4; ++cell) {
                // Counts the digits after the point: "-0.7781" has 7 characters with the point at
                // index 2, which gives 7 - 2 - 1 = 4. In "0.01860" the point is at index 1, which
                // gives 5, the precision of the spread in cell 4. Cells with a dash are left out.
                const QString shown =
                    labelText(column, QStringLiteral("greekCell_%1_%2").arg(row.greek).arg(cell));
                if (shown != QStringLiteral("\u2014"))
                    QCOMPARE(shown.size() - shown.indexOf(u'.') - 1, cell == 4 ? 5 : 4);
            }
        QCOMPARE(find<ConsolePanelCard>(QStringLiteral("comparativeAuditPanel"))->trailingBadge(),
                 QStringLiteral("Floor Clamping Active"));
        // With spot 80 and strike 100, exercise at once is worth $20, more than the European value
        // of $16.9824. The $20.0000 shown for bsm_v1 is therefore the floor, which is what the
        // panel's badge announces.
        QCOMPARE(labelText(column, QStringLiteral("auditValues")),
                 QStringLiteral("bsm_v1: $20.0000 vs European: $16.9824"));
        QCOMPARE(labelText(column, QStringLiteral("disagreementHeadline_0")),
                 QStringLiteral("Warning: European benchmark omits the early-exercise right"));
        // A divider after every finding but the last.
        const int last = int(response.artifact.result.disagreements.size()) - 1;
        // Requires at least four findings, so that the one at index 2, read further down, exists
        // and the dividers can be checked at the end of a list of some length.
        QVERIFY(last >= 3);
        QVERIFY(column->findChild<QWidget*>(QStringLiteral("disagreementDivider_%1").arg(last - 1)));
        QVERIFY(!column->findChild<QWidget*>(QStringLiteral("disagreementDivider_%1").arg(last)));
        // The lattice's own Greeks at the contract are marked as its discretisation, with how far
        // they lie from the payoff's.
        QVERIFY(labelText(column, QStringLiteral("disagreementHeadline_2"))
                    .endsWith(QStringLiteral("Lattice delta and gamma at the exercise boundary")));
        // The line shows the first 20 characters of the digest and an ellipsis.
        QCOMPARE(labelText(column, QStringLiteral("inputDigestLineValue")),
                 response.artifact.inputSha256.left(20) + u'\u2026');
    }

    void replayShowsItsVerdict()
    {
        m_service.route("POST", Client::replayPath, replayReply(true));
        model().setCapabilities(CapabilitiesResponseDTO{});
        screen();
        QTRY_VERIFY(model().currentResponse());
        chooseModule(ComparativeModuleTab::diagnostics);
        // Neither badge may be there before a replay was made, so that their later presence is the
        // work of the click.
        QVERIFY(!find(QStringLiteral("replayVerdictBadge")));
        QVERIFY(find<ConsolePanelCard>(QStringLiteral("comparativeArtifactsPanel"))
                    ->trailingBadge()
                    .isEmpty());
        click(QStringLiteral("comparativeReplayButton"));
        QTRY_VERIFY(find(QStringLiteral("replayVerdictBadge")));
        QCOMPARE(find<ConsoleBadge>(QStringLiteral("replayVerdictBadge"))->text(),
                 QStringLiteral("Replay Verified \u00b7 0.0 Drift"));
        QCOMPARE(
            find<ConsolePanelCard>(QStringLiteral("comparativeArtifactsPanel"))->trailingBadge(),
            QStringLiteral("Replay Verified"));
        QCOMPARE(bannerText(QStringLiteral("comparativeStatusBanner")),
                 QStringLiteral("Deterministic replay verified (SHA-256 match = true)"));

        // Routing the same path again replaces the earlier reply, and the next click gets the
        // failed verdict for the same artifact.
        m_service.route("POST", Client::replayPath, replayReply(false));
        click(QStringLiteral("comparativeReplayButton"));
        QTRY_COMPARE(find<ConsoleBadge>(QStringLiteral("replayVerdictBadge"))->text(),
                     QStringLiteral("Replay Mismatch"));
        // The panel still carried "Replay Verified" from the first replay. A mismatch has to take
        // that away, not just add its own badge below.
        QVERIFY(find<ConsolePanelCard>(QStringLiteral("comparativeArtifactsPanel"))
                    ->trailingBadge()
                    .isEmpty());
    }

    void exportsWriteThroughTheSavePanel()
    {
        model().setCapabilities(CapabilitiesResponseDTO{});
        // A path step, an accented letter and blanks. If the form's symbol went into the file
        // name, the suggestion compared below would show traces of it.
        model().setSymbol(QStringLiteral(" ../spy\u00e9 x"));
        screen();
        QTRY_VERIFY(model().currentResponse());
        chooseModule(ComparativeModuleTab::diagnostics);

        // The files are named for the contract the figures were valued for (the exhibit's SYNTH),
        // not for the symbol typed on the form since.
        m_panels->saveAnswer = m_folder->filePath(QStringLiteral("artifact.json"));
        click(QStringLiteral("comparativeExportJSONButton"));
        QCOMPARE(m_panels->suggestedNames.last(),
                 QStringLiteral("SYNTH-comparative-valuation.json"));
        QTRY_VERIFY(QFile::exists(*m_panels->saveAnswer)); // written off the window's thread
        QFile written(*m_panels->saveAnswer);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The file must hold exactly what the model exports, byte for byte once read as UTF-8.
        QCOMPARE(QString::fromUtf8(written.readAll()), *model().exportJSONString());
        QCOMPARE(screen().exportDocument()->contentType,
                 ComparativeArtifactExportDocument::ContentType::json);

        m_panels->saveAnswer = m_folder->filePath(QStringLiteral("report.md"));
        click(QStringLiteral("comparativeExportMarkdownButton"));
        QCOMPARE(m_panels->suggestedNames.last(), QStringLiteral("SYNTH-comparative-valuation.md"));
        QTRY_VERIFY(QFile::exists(*m_panels->saveAnswer));
        QFile report(*m_panels->saveAnswer);
        QVERIFY(report.open(QIODevice::ReadOnly));
        QVERIFY(report.readAll().startsWith("# Yarvo Comparative Valuation Report"));

        // A cancelled panel writes and reports nothing; a failed write is reported.
        m_panels->saveAnswer.reset();
        click(QStringLiteral("comparativeExportJSONButton"));
        QVERIFY(bannerText(QStringLiteral("comparativeErrorBanner")).isEmpty());
        // The folder does not exist, so the write must fail. The message names only the file, and
        // the reason after the colon is left open because it comes from the system.
        m_panels->saveAnswer = m_folder->filePath(QStringLiteral("missing/folder/artifact.json"));
        click(QStringLiteral("comparativeExportJSONButton"));
        QTRY_VERIFY(!bannerText(QStringLiteral("comparativeErrorBanner")).isEmpty());
        QVERIFY2(bannerText(QStringLiteral("comparativeErrorBanner"))
                     .startsWith(QStringLiteral("\"artifact.json\" could not be written: ")),
                 qPrintable(bannerText(QStringLiteral("comparativeErrorBanner"))));
        // The next export that is written takes that failure away.
        m_panels->saveAnswer = m_folder->filePath(QStringLiteral("report-again.md"));
        click(QStringLiteral("comparativeExportMarkdownButton"));
        QTRY_VERIFY(QFile::exists(*m_panels->saveAnswer));
        QTRY_VERIFY(bannerText(QStringLiteral("comparativeErrorBanner")).isEmpty());
        // The banner could be hidden while the model still kept the failure, which would bring it
        // back on the next visit. So the model's own message is checked as well.
        QCOMPARE(model().errorMessage(), std::nullopt);
    }

    void exportsReplaceALinkNotItsTarget_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("artifact JSON") << "comparativeExportJSONButton";
        QTest::newRow("Markdown report") << "comparativeExportMarkdownButton";
    }

    // A link planted at the chosen name is replaced by the export; the file it pointed to, in
    // another folder, stays as it was.
    void exportsReplaceALinkNotItsTarget()
    {
        QFETCH(QString, button);
        model().setCapabilities(CapabilitiesResponseDTO{});
        screen();
        QTRY_VERIFY(model().currentResponse());
        chooseModule(ComparativeModuleTab::diagnostics);
        const HostileFiles::PlantedLink planted =
            HostileFiles::plantLink(m_folder->path(), QStringLiteral("chosen.txt"));
        m_panels->saveAnswer = planted.linkPath;

        click(button);
        // Retried because the export is written off the window's thread: until it is done, the
        // chosen name is still the link. The expected bytes are the export document's text as
        // UTF-8.
        QTRY_COMPARE(HostileFiles::regularFileBytes(planted.linkPath),
                     screen().exportDocument()->content.toUtf8());
        QVERIFY2(planted.targetDamage().isEmpty(), qPrintable(planted.targetDamage()));
        QVERIFY(bannerText(QStringLiteral("comparativeErrorBanner")).isEmpty());
    }

    // ---- Requests in flight

    // Every request the laboratory can have on its way (the catalogue, a valuation, a replay)
    // meets every kind of user action meanwhile, one row per cell of
    // docs/requests-in-flight/Comparative.md. The fake service holds each reply until the test
    // lets it go. After the action the busy state shows whether the reply is still wanted; when
    // the replies have come, the row's own reply was applied or dropped, nothing is busy, and the
    // status says what was set aside.
    void requestsInFlightMeetEveryUserAction_data()
    {
        QTest::addColumn<QString>("request"); // "capabilities", "valuation" or "replay"
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("ownAnswersFirst"); // else the action's own request answers first
        QTest::addColumn<bool>("busyMeanwhile");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("liveFigures"); // at the end: the service's figures, not the exhibit
        QTest::addColumn<bool>("verdict");     // at the end: a replay verdict on display
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("notice");

        const QString exhibitLoaded =
            QStringLiteral("Loaded offline Python reference exhibit (not a live server request).");
        const QString firstRun = QStringLiteral("Evaluated SYNTH in 1.0 ms");
        const QString verified =
            QStringLiteral("Deterministic replay verified (SHA-256 match = true)");
        const QString reopened =
            QStringLiteral("Restored saved artifact: SYNTH 100 PUT \u00b7 american. ");
        const QString valuationSetAside =
            QStringLiteral("The valuation still on its way was set aside.");
        const QString replaySetAside = QStringLiteral("The replay still on its way was set aside.");
        // Builds the sentence of the figures notice around the differences a row expects. The
        // contract is the exhibit's in each row, since every request was sent before the form was
        // changed.
        const auto notice = [](const QString& differences) {
            return QStringLiteral("These figures were valued for SYNTH 100 PUT with ") +
                   differences + QStringLiteral(". The form's inputs have not been valued yet.");
        };
        const QString strikeEdited = notice(QStringLiteral("strike $100, not the form's $110"));
        // The preset changes most of the form, so this is the longest notice. Each difference
        // names the value behind the figures first and the form's second; they stand in a fixed
        // order, parted by semicolons, and the text is compared as a whole.
        const QString presetPicked = notice(QStringLiteral(
            "symbol SYNTH, not the form's HULL; option type Put, not the form's Call; spot $80, "
            "not the form's $40; strike $100, not the form's $40; horizon 365 days, not the "
            "form's 182; volatility 20%, not the form's 30%; risk-free rate 5%, not the form's "
            "9%; dividend treatment continuous yield, not the form's cash schedule"));

        // Fills the first two columns and names the row after them. The caller must stream the
        // other seven in the order the columns were added: own answer first, busy, applied, live
        // figures, verdict, status, notice.
        const auto row = [](const char* request, const char* action) -> QTestData& {
            return QTest::addRow("%s \u00d7 %s", request, action)
                   << QString::fromLatin1(request) << QString::fromLatin1(action);
        };
        // The catalogue: always applied, never busy; no second exhibit over what the user chose.
        row("capabilities", "edit")
            << true << false << true << false << false << exhibitLoaded << strikeEdited;
        row("capabilities", "input mode picker")
            << true << false << true << false << false << exhibitLoaded
            << notice(QStringLiteral("input mode Hypothetical, not the form's Authorized Quote"));
        // The start-up would load the exhibit once the catalogue has come, but the restored
        // artifact is already on display by then. So no message about a loaded exhibit may appear,
        // and the status stays empty.
        row("capabilities", "library restore")
            << true << false << true << false << false << QString() << QString();
        row("capabilities", "exhibit")
            << true << false << true << false << false << exhibitLoaded << QString();
        row("capabilities", "endpoint")
            << true << false << true << false << false << exhibitLoaded << QString();
        // Busy because of the run that the action started; the catalogue request alone does not
        // make the model busy, as the other rows of this group show.
        row("capabilities", "run")
            << true << true << true << true << false << firstRun << QString();
        row("capabilities", "leave and come back")
            << true << false << true << false << false << exhibitLoaded << QString();

        row("valuation", "edit") << true << true << true << true << false << firstRun
                                 << strikeEdited;
        row("valuation", "preset")
            << true << true << true << true << false << firstRun << presetPicked;
        // The restore ends the wait at once, hence not busy even though the service still holds
        // the reply. When it comes it is dropped, and the status tells the user so.
        row("valuation", "library restore")
            << true << false << false << false << false << valuationSetAside << QString();
        row("valuation", "saved artifact") << true << false << false << false << false
                                           << reopened + valuationSetAside << QString();
        row("valuation", "exhibit") << true << false << false << false << false
                                    << exhibitLoaded + u' ' + valuationSetAside << QString();
        row("valuation", "endpoint")
            << true << true << true << true << false << firstRun << QString();
        // The earlier run is dropped for the newer one.
        row("valuation", "run again") << true << true << false << true << false
                                      << QStringLiteral("Evaluated SYNTH in 2.0 ms") << QString();
        row("valuation", "replay, not offered")
            << true << true << true << true << false << firstRun << QString();
        row("valuation", "save") << true << true << true << true << false << firstRun << QString();
        row("valuation", "export")
            << true << true << true << true << false << firstRun << QString();
        row("valuation", "leave and come back")
            << true << true << true << true << false << firstRun << QString();

        row("replay", "edit") << true << true << true << false << true << verified << strikeEdited;
        row("replay", "preset") << true << true << true << false << true << verified
                                << presetPicked;
        row("replay", "library restore")
            << true << false << false << false << false << replaySetAside << QString();
        row("replay", "saved artifact")
            << true << false << false << false << false << reopened + replaySetAside << QString();
        row("replay", "exhibit") << true << false << false << false << false
                                 << exhibitLoaded + u' ' + replaySetAside << QString();
        row("replay", "endpoint") << true << true << true << false << true << verified << QString();
        row("replay", "replay again, not offered")
            << true << true << true << false << true << verified << QString();
        // Ctrl+R while the replay runs: whichever answers first.
        row("replay", "run, the verdict first")
            << true << true << true << true << false << firstRun << QString();
        // Once the new figures are on display, the artifact the replay checked is not, so its
        // verdict is dropped and the status says so. In the row above, the verdict lands first and
        // goes when the figures replace its artifact, so both rows end without one.
        row("replay", "run, the figures first")
            << false << true << false << true << false
            << firstRun + QStringLiteral(". The replay of the figures shown before was set aside.")
            << QString();
        row("replay", "save") << true << true << true << false << true << verified << QString();
        row("replay", "export") << true << true << true << false << true << verified << QString();
        row("replay", "leave and come back")
            << true << true << true << false << true << verified << QString();
    }

    void requestsInFlightMeetEveryUserAction()
    {
        QFETCH(QString, request);
        QFETCH(QString, action);
        QFETCH(bool, ownAnswersFirst);
        QFETCH(bool, busyMeanwhile);
        QFETCH(bool, applied);
        QFETCH(bool, liveFigures);
        QFETCH(bool, verdict);
        QFETCH(QString, status);
        QFETCH(QString, notice);

        // A gate for each request: the catalogue, the first valuation, any later one, the replay.
        const auto catalogueGate = std::make_shared<ReplyGate>();
        // The first valuation and the later ones have separate gates, so that "run again" can let
        // the older reply come while the newer one is still held.
        const auto firstValuationGate = std::make_shared<ReplyGate>();
        const auto laterValuationGate = std::make_shared<ReplyGate>();
        const auto replayGate = std::make_shared<ReplyGate>();
        const bool catalogueRow = request == u"capabilities";
        // The gate of the request the row is about. othersAnswer() opens all the remaining ones,
        // so it needs to know which one to leave out.
        const std::shared_ptr<ReplyGate> ownGate = catalogueRow           ? catalogueGate
                                                   : request == u"replay" ? replayGate
                                                                          : firstValuationGate;
        // In the rows about a valuation or a replay the start-up has to finish first, since they
        // work on the exhibit it loads. Opening the gate before the route is set lets the
        // catalogue through at once.
        if (!catalogueRow)
            catalogueGate->release();
        Reply catalogue = capabilitiesReply();
        catalogue.heldUntil = catalogueGate;
        m_service.route("GET", Client::capabilitiesPath, catalogue);
        // Counts the valuations asked for. It is shared because the handler stays installed until
        // the next init() clears the routes, after the locals of this function are gone.
        auto valuations = std::make_shared<int>(0);
        m_service.routeHandler("POST", Client::valuationPath,
                               [valuations, firstValuationGate,
                                laterValuationGate](const FakeResearchService::Request& r) {
                                   // The count is raised first, so the first valuation is number
                                   // 1: it reads "1.0 ms" and waits at the first gate. Each later
                                   // one waits at the other.
                                   Reply reply = numberedValuation(r.body, ++*valuations);
                                   reply.heldUntil =
                                       *valuations == 1 ? firstValuationGate : laterValuationGate;
                                   return reply;
                               });
        Reply verdictReply = replayReply(true);
        verdictReply.heldUntil = replayGate;
        m_service.route("POST", Client::replayPath, verdictReply);
        SavedResearchStore vault(m_folder->filePath(QStringLiteral("vault")));
        m_flightVault = &vault;
        std::vector<QCoro::Task<>> own;
        m_actionTasks.clear();

        // The request goes out: the catalogue as the screen comes on screen; a valuation or a
        // replay of the exhibit on display.
        if (catalogueRow) {
            // Saved before the screen appears, through a model that sends no request for it. The
            // count of catalogue requests below is therefore still the screen's own single one.
            if (action == u"library restore")
                saveTheExhibitToTheLibrary(vault);
            screen();
            QTRY_COMPARE(m_service.requestCount(Client::capabilitiesPath), 1);
        } else {
            screen();
            QTRY_VERIFY(model().capabilities() && model().isOfflineReferenceExhibit());
            if (action == u"library restore")
                saveTheExhibitToTheLibrary(vault);
            // The snapshot has to exist before the request goes out, because the action only
            // clicks on it.
            if (action == u"saved artifact") {
                chooseModule(ComparativeModuleTab::diagnostics);
                click(QStringLiteral("comparativeSaveSnapshotButton"));
            }
            const bool valuation = request == u"valuation";
            // Started on the model and not by a click, since that gives the test the task itself.
            // Awaiting it later marks the very end of the request, with no guess about time.
            own.push_back(valuation ? model().evaluate() : model().replayCurrentArtifact());
            QTRY_COMPARE(
                m_service.requestCount(valuation ? Client::valuationPath : Client::replayPath), 1);
            QVERIFY(model().isLoading());
        }

        actWhileInFlight(action);
        if (QTest::currentTestFailed())
            return;
        // Nothing has been answered yet, so this is the effect of the action alone: an edit leaves
        // the request wanted and the model busy, a restore gives the buttons back at once.
        QCOMPARE(model().isLoading(), busyMeanwhile);
        QCOMPARE(find<QAbstractButton>(QStringLiteral("runValuationButton"))->isEnabled(),
                 !busyMeanwhile);

        // The replies come: the row's own first, unless the row says otherwise.
        const auto ownAnswers = [&] {
            ownGate->release();
            for (QCoro::Task<>& task : own)
                await(std::move(task));
            if (catalogueRow)
                QTRY_VERIFY(model().capabilities());
        };
        // Opens every gate but the row's own, including those at which nothing waits, and then
        // waits for the runs that the action started. The tasks are moved into await(), so each
        // can be waited for once.
        const auto othersAnswer = [&] {
            for (const auto& gate : {firstValuationGate, laterValuationGate, replayGate})
                if (gate != ownGate)
                    gate->release();
            for (QCoro::Task<>& task : m_actionTasks)
                await(std::move(task));
        };
        if (ownAnswersFirst) {
            ownAnswers();
            // Checked before the other replies are let go. In "run again" the newer valuation also
            // puts live figures on display, and in "run, the verdict first" the new figures remove
            // the verdict; a check at the end could not tell whether the row's own reply had been
            // applied.
            if (!catalogueRow)
                QCOMPARE(request == u"valuation" ? !model().isOfflineReferenceExhibit()
                                                 : model().lastReplay().has_value(),
                         applied);
            othersAnswer();
        } else {
            othersAnswer();
            ownAnswers();
        }
        // The catalogue's end also lets the start-up finish. Waiting for a response covers the
        // rows in which the exhibit is loaded only now, as after an edit of the form.
        if (catalogueRow) {
            QVERIFY(model().capabilities()); // the catalogue is always applied
            QTRY_VERIFY(model().currentResponse());
        }

        QVERIFY(!model().isLoading());
        QVERIFY(find<QAbstractButton>(QStringLiteral("runValuationButton"))->isEnabled());
        QVERIFY(!find(QStringLiteral("comparativeBusyIndicator"))->isVisible());
        QCOMPARE(bannerText(QStringLiteral("comparativeErrorBanner")), QString());
        // From here on the state is final for all rows: where the figures come from, whether a
        // verdict stands, and the two texts the user reads. Missing texts count as empty, as the
        // table writes them.
        QCOMPARE(!model().isOfflineReferenceExhibit(), liveFigures);
        QCOMPARE(model().lastReplay().has_value(), verdict);
        QCOMPARE(model().statusMessage().value_or(QString()), status);
        QCOMPARE(model().figuresNotice().value_or(QString()), notice);
        if (action == u"save") // what was on display when the user saved it
            QVERIFY(model().savedArtifacts().first().isOfflineReferenceExhibit.value_or(false));
        // The file was written while the request was held, so it must carry the exhibit's input
        // digest even in the row where live figures have replaced it since.
        if (action == u"export")
            QCOMPARE(m_exported, ComparativeFixtures::exhibitObject()
                                     .value(QStringLiteral("artifact"))
                                     .toObject()
                                     .value(QStringLiteral("input_sha256"))
                                     .toString());
        m_flightVault = nullptr;
    }

    // A reply says what it answers: its echo of the contract and of every input. Echoed to 12
    // digits, or with its valuation placed elsewhere in the same UTC day, it is the request sent;
    // echoing other inputs, its figures are shown as theirs, with each difference named against
    // what was asked (in the status) and against the form (in the figures notice), in the user's
    // notation, and a snapshot of them is titled and filed for what they are.
    void aValuationReplySaysWhatItAnswers_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typedVolatility"); // into the form's field; empty: none
        QTest::addColumn<EchoChange>("echo");
        QTest::addColumn<QString>("answered"); // the status's sentence; empty: none
        QTest::addColumn<QString>("notice");   // against the form; empty: none
        QTest::addColumn<QString>("title");    // of the library snapshot
        QTest::addColumn<double>("filedStrike");
        QTest::addColumn<QString>("evaluated"); // the symbol as the status names it

        // The contract is an argument here, unlike in the in-flight table, because a reply can
        // change the strike or the symbol that names it.
        const auto notice = [](const QString& contract, const QString& differences) {
            return QStringLiteral("These figures were valued for ") + contract +
                   QStringLiteral(" with ") + differences +
                   QStringLiteral(". The form's inputs have not been valued yet.");
        };
        // The title of a snapshot names what the figures are for. It is this text as long as the
        // reply echoes the strike of 105 that the test asks for.
        const QString asked105 = QStringLiteral("SYNTH 105 PUT \u00b7 American");
        // 0.200000000000001 is 1e-15 away from the 0.2 that was sent, well below a rounding to 12
        // digits. Neither the status nor the notice may call that a difference.
        QTest::newRow("the volatility to 12 digits")
            << "en_US" << QString()
            << EchoChange([](ComparativeDomainRequestDTO& e) { e.volatility = 0.200000000000001; })
            << QString() << QString() << asked105 << 105.0 << QStringLiteral("SYNTH");
        // The test's clock says 15:30 UTC on 16 November 2026, and the echo says one second past
        // midnight on that date. The instants differ, the UTC day does not, and only the day
        // counts.
        QTest::newRow("valued at another hour of the same day")
            << "en_US" << QString() << EchoChange([](ComparativeDomainRequestDTO& e) {
                   e.valuationTimestamp =
                       QDateTime(e.valuationTimestamp.toUTC().date(), QTime(0, 0, 1), Qt::UTC);
               })
            << QString() << QString() << asked105 << 105.0 << QStringLiteral("SYNTH");
        // The figures are for a strike of 100 while 105 was asked. Title and filed strike must
        // follow the figures, or the library would keep them under a contract they do not belong
        // to.
        QTest::newRow("another strike")
            << "en_US" << QString()
            << EchoChange([](ComparativeDomainRequestDTO& e) { e.strike = 100; })
            << QStringLiteral("The service valued strike $100, not the $105 asked.")
            << notice(QStringLiteral("SYNTH 100 PUT"),
                      QStringLiteral("strike $100, not the form's $105"))
            << QStringLiteral("SYNTH 100 PUT \u00b7 American") << 100.0 << QStringLiteral("SYNTH");
        // A symbol a page long is quoted short, and the sentence still names what differs.
        const QString pageLongSymbol = QStringLiteral("<b>BOLD</b>") + QString(3000, u'S');
        // The tags and letters before the run of S make 11 characters, and 29 more give the 40
        // that are kept before the ellipsis. The markup must come through as plain characters.
        const QString quotedSymbol = QStringLiteral("<b>BOLD</b>") + QString(29, u'S') + u'\u2026';
        QTest::newRow("a symbol a page long")
            << "en_US" << QString()
            << EchoChange([pageLongSymbol](ComparativeDomainRequestDTO& e) {
                   e.symbol = pageLongSymbol;
               })
            << QStringLiteral("The service valued symbol %1, not the SYNTH asked.").arg(quotedSymbol)
            << notice(quotedSymbol + QStringLiteral(" 105 PUT"),
                      QStringLiteral("symbol %1, not the form's SYNTH").arg(quotedSymbol))
            << quotedSymbol + QStringLiteral(" 105 PUT \u00b7 American") << 105.0 << quotedSymbol;
        // Both timestamps move by a day, so the horizon stays the same and the valuation date is
        // the only difference. It is named in the status, against what was asked, while the notice
        // against the form stays empty.
        QTest::newRow("valued a day earlier")
            << "en_US" << QString() << EchoChange([](ComparativeDomainRequestDTO& e) {
                   e.valuationTimestamp = e.valuationTimestamp.addDays(-1);
                   e.expirationTimestamp = e.expirationTimestamp.addDays(-1);
               })
            << QStringLiteral("The service valued valuation date 2026-11-15, not the 2026-11-16 "
                              "asked.")
            << QString() << asked105 << 105.0 << QStringLiteral("SYNTH");
        // The field takes "21,3" in German notation, and the echo of 0.205 is shown as "20,5%".
        // Both sentences have to write their numbers as the user does.
        QTest::newRow("another volatility, in the user's notation")
            << "de_DE" << QStringLiteral("21,3")
            << EchoChange([](ComparativeDomainRequestDTO& e) { e.volatility = 0.205; })
            << QStringLiteral("The service valued volatility 20,5%, not the 21,3% asked.")
            << notice(QStringLiteral("SYNTH 105 PUT"),
                      QStringLiteral("volatility 20,5%, not the form's 21,3%"))
            << asked105 << 105.0 << QStringLiteral("SYNTH");
    }

    void aValuationReplySaysWhatItAnswers()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typedVolatility);
        QFETCH(EchoChange, echo);
        QFETCH(QString, answered);
        QFETCH(QString, notice);
        QFETCH(QString, title);
        QFETCH(double, filedStrike);
        QFETCH(QString, evaluated);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        // Puts the former default back however the test ends. A failed check returns early, and
        // without the guard the tests that follow would read and write their numbers in German
        // notation.
        const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(before); });

        m_service.route("GET", Client::capabilitiesPath, capabilitiesReply());
        m_service.routeHandler(
            "POST", Client::valuationPath, [echo](const FakeResearchService::Request& request) {
                // The echo is decoded, altered by the row and encoded again, so everything the row
                // does not touch still answers the request that was sent. The handler holds its
                // own copy of the change.
                auto response = ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(
                    ComparativeFixtures::echoedValuation(request.body));
                echo(response.artifact.request);
                return Reply::text(200, ComparativeJSONCodec::encode(response), "application/json");
            });
        // A fixed clock, set before any request is built. Two rows depend on the date, and their
        // expected texts would otherwise change from day to day.
        model().setClock([] { return QDateTime(QDate(2026, 11, 16), QTime(15, 30), Qt::UTC); });
        screen();
        QTRY_VERIFY(model().currentResponse());
        model().setStrike(105);
        if (!typedVolatility.isEmpty()) {
            chooseModule(ComparativeModuleTab::parameters);
            auto* volatility = find<QLineEdit>(QStringLiteral("comparativeVolatilityField"));
            QVERIFY(volatility);
            volatility->setFocus();
            volatility->selectAll();
            QTest::keyClicks(volatility, typedVolatility);
            QTest::keyClick(volatility, Qt::Key_Tab);
            // The typed text was "21,3", and the model must hold 21.3 before the run; read with
            // the wrong separator, the row would compare other numbers than it names.
            QCOMPARE(model().volatilityPct(), 21.3);
        }
        // Runs on the model and waits for the end, which leaves the tab where it was. The
        // valuation tab is chosen afterwards, because the figures notice is read there.
        await(model().evaluate());
        QVERIFY(model().currentResponse() && !model().isOfflineReferenceExhibit());

        const QString ran = QStringLiteral("Evaluated ") + evaluated + QStringLiteral(" in 1352.1 ms");
        QCOMPARE(bannerText(QStringLiteral("comparativeStatusBanner")),
                 answered.isEmpty() ? ran : ran + QStringLiteral(". ") + answered);
        chooseModule(ComparativeModuleTab::valuation); // where the figures are
        QCOMPARE(bannerText(QStringLiteral("comparativeFiguresNotice")), notice);

        SavedResearchStore vault(m_folder->filePath(QStringLiteral("vault")));
        model().saveToConsoleLibrary(vault, {});
        QVERIFY(VaultWrites::settle(vault));
        const ResearchArtifactEnvelope& snapshot = vault.artifacts().first();
        QCOMPARE(snapshot.title, title);
        // The filed parameters are those behind the figures, not those on the form: in the row
        // "another strike" the form holds 105 and the snapshot must say 100.
        QCOMPARE(QJsonDocument::fromJson(snapshot.parametersJSON.toUtf8())
                     .object()
                     .value(QStringLiteral("strike"))
                     .toDouble(),
                 filedStrike);
    }

    void aReplayVerdictSaysWhichArtifactItChecked_data()
    {
        QTest::addColumn<QString>("checked"); // the verdict's original output digest
        QTest::addColumn<bool>("applied");
        const QString shown = exhibit().artifact.outputSha256;
        QTest::newRow("the artifact on display") << shown << true;
        // A SHA-256 digest in capitals is the same number written differently, so the verdict
        // still belongs to the artifact on display.
        QTest::newRow("the artifact on display, its digest in capitals") << shown.toUpper() << true;
        QTest::newRow("another artifact") << QString(64, u'c') << false;
        QTest::newRow("no artifact named") << QString() << false;
    }

    // A verdict whose digest is not that of the artifact on display checked another one: it is
    // never shown as this one's, not as "Verified", not as "SHA-256 match = true".
    void aReplayVerdictSaysWhichArtifactItChecked()
    {
        QFETCH(QString, checked);
        QFETCH(bool, applied);
        ComparativeReplayResponseDTO verdict =
            ComparativeJSONCodec::decode<ComparativeReplayResponseDTO>(replayReply(true).body);
        // Both digests are changed together, so the verdict agrees with itself and still claims
        // success. The only thing wrong with it is the artifact it is about, and that alone has to
        // stop it.
        verdict.replay.originalOutputSha256 = checked;
        verdict.replay.replayedOutputSha256 = checked;
        m_service.route(
            "POST", Client::replayPath,
            Reply::text(200, ComparativeJSONCodec::encode(verdict), "application/json"));
        model().setCapabilities(CapabilitiesResponseDTO{});
        screen();
        QTRY_VERIFY(model().currentResponse());
        chooseModule(ComparativeModuleTab::diagnostics);
        // Remembered because a rejected verdict must leave the status as it was: the message goes
        // to the error banner and does not replace what the status says about the figures.
        const QString statusBefore = bannerText(QStringLiteral("comparativeStatusBanner"));
        click(QStringLiteral("comparativeReplayButton"));
        QTRY_VERIFY(!model().isLoading());

        QCOMPARE(model().lastReplay().has_value(), applied);
        QCOMPARE(
            find<ConsolePanelCard>(QStringLiteral("comparativeArtifactsPanel"))->trailingBadge(),
            applied ? QStringLiteral("Replay Verified") : QString());
        // The badge must exist exactly when the verdict was applied, so its absence is checked as
        // strictly as its presence.
        QCOMPARE(find(QStringLiteral("replayVerdictBadge")) != nullptr, applied);
        if (applied) {
            QCOMPARE(bannerText(QStringLiteral("comparativeStatusBanner")),
                     QStringLiteral("Deterministic replay verified (SHA-256 match = true)"));
            return;
        }
        QCOMPARE(bannerText(QStringLiteral("comparativeStatusBanner")), statusBefore);
        // The message quotes the first 12 characters of both digests, or the word "none" when the
        // verdict named no artifact, so that the user can see which two were compared.
        QCOMPARE(bannerText(QStringLiteral("comparativeErrorBanner")),
                 QStringLiteral("The replay checked another artifact (output SHA-256 ") +
                     (checked.isEmpty() ? QStringLiteral("none") : checked.left(12) + u'\u2026') +
                     QStringLiteral("), not the one on display (") +
                     exhibit().artifact.outputSha256.left(12) +
                     QStringLiteral("\u2026); its verdict was not applied."));
    }

    void savedListShowsTheNewestSix()
    {
        model().setCapabilities(CapabilitiesResponseDTO{});
        screen();
        QTRY_VERIFY(model().currentResponse());
        chooseModule(ComparativeModuleTab::diagnostics);
        QVERIFY(!find(QStringLiteral("savedSnapshotsHeading")));
        const ComparativeValuationResponseDTO base = *model().currentResponse();
        // Eight snapshots, two more than the list shows. Each has its own symbol and its own input
        // digest, for example S5 with 000000000005, so they are different artifacts and can be
        // recognised after a restore.
        for (int i = 0; i < 8; ++i) {
            ComparativeValuationResponseDTO response = base;
            response.artifact.request.symbol = QStringLiteral("S%1").arg(i);
            response.artifact.inputSha256 = QStringLiteral("%1").arg(i, 12, 10, QLatin1Char('0'));
            model().setCurrentResponse(response);
            click(QStringLiteral("comparativeSaveSnapshotButton"));
        }
        // The heading counts all eight, while the rows below it stop at index 5, the sixth.
        QTRY_COMPARE(labelText(screen().activeColumn(), QStringLiteral("savedSnapshotsHeading")),
                     QStringLiteral("Saved Snapshots (8)"));
        QVERIFY(find(QStringLiteral("comparativeSavedSnapshot_5")));
        QVERIFY(!find(QStringLiteral("comparativeSavedSnapshot_6")));
        // The newest comes first: row 0 is S7, row 1 is S6, row 2 is S5. Restoring row 2 therefore
        // checks the order as well as the restore.
        click(QStringLiteral("comparativeSavedSnapshot_2"));
        QTRY_COMPARE(model().currentResponse()->artifact.request.symbol, QStringLiteral("S5"));
        QCOMPARE(bannerText(QStringLiteral("comparativeStatusBanner")),
                 QStringLiteral("Restored saved artifact: S5 100 PUT \u00b7 american"));
    }
};

// Provides main() with an application object and runs the slots of the class. The include that
// follows brings in moc's output, which is needed here because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_MAIN(tst_ComparativeValuationWorkspaceView)
#include "tst_ComparativeValuationWorkspaceView.moc"
