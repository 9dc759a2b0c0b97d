/*
 * Drives the whole position screen through its widgets and checks the view model, the visible text
 * and the requests that reach a loopback service. Each test builds a Harness, either offline or on
 * that service, sets the service's routes, shows the screen, opens a tab and then clicks or types.
 * The service and one temporary folder are shared by all tests; routes and recorded requests are
 * cleared before each one, files in the folder are not. Results that depend on replies, timers or
 * deferred deletion are awaited with the QTRY macros, the rest are compared at once.
 */
#include "Design/ConsoleBadge.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsolePresetRow.h"
#include "Design/ConsoleSegmentedTabButton.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "Platform/HttpTransport.h"
#include "PositionAttribution/HTTPPositionAttributionClient.h"
#include "PositionAttribution/PositionAttributionCharts.h"
#include "PositionAttribution/PositionRecordRendering.h"
#include "PositionAttribution/PositionSheetInput.h"
#include "PositionAttribution/PositionEchoingReplies.h"
#include "PositionAttribution/PositionTestExhibits.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "PositionAttribution/Views/PositionAttributionWorkspaceView.h"
#include "PositionAttribution/Views/PositionEditorSheets.h"
#include "PositionAttribution/Views/PositionEndpointButton.h"
#include "PositionAttribution/Views/PositionShockSlider.h"
#include "support/FakeResearchService.h"
#include "support/HostileFiles.h"
#include "support/LocaleEntryRows.h"
#include "support/ScriptedFilePanelPresenter.h"
#include "support/ShownToolTip.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLayout>
#include <QLineEdit>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

// The position laboratory's screen, offscreen, on the bundled exhibits and the loopback service:
// tabs, presets, sliders, sheets, removal, import and export through scripted file panels,
// banners and the header's badge and connection status. Widgets are found by their object names
// and driven with clicks and keys.
using Reply = FakeResearchService::Reply;
using LabTab = PositionAttributionWorkspaceView::LabTab;

namespace {

using PositionTestExhibits::exhibits;
using PositionTestExhibits::root;

// Handling one event can post another, such as a layout after a show, so the queue is run three
// times. This does not wait for timers or network replies; a test that needs those uses QTRY or
// qWait.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A null point stands for the widget's centre, so the exact corner (0, 0) cannot be asked for.
// When the widget is missing, QVERIFY records the failure and leaves this helper, but the calling
// test goes on to its next line.
void click(QWidget* widget, QPoint at = {})
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier,
                      at.isNull() ? widget->rect().center() : at);
    settle();
}

// Goes through key events instead of setText(), so the field's editing signals fire as they do for
// a user. Selecting all and pressing Backspace removes the prefilled text first; an empty text
// therefore leaves the field empty.
void type(QLineEdit* field, const QString& text)
{
    QVERIFY(field);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// A missing label gives a text that names it, so the failed comparison tells which label was
// absent instead of crashing. The root itself must not be null.
QString textOf(QWidget* root, const QString& name)
{
    auto* label = root->findChild<ConsoleTextLabel*>(name);
    return label ? label->text() : QStringLiteral("(no %1)").arg(name);
}

// Sends the event straight to the widget, so its effect is there when the call returns. Following
// Qt's convention, a move carries no causing button, only the buttons still held, while a press or
// release names the left button. A drag therefore passes LeftButton for its moves and NoButton for
// its release.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The slider's own initStyleOption() is protected, so the option is filled in by hand and the
// style is asked where it draws the thumb. The rectangle follows the slider's position at the time
// of the call and has to be fetched again after a move.
QRect handleOf(QSlider* slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle,
                                           slider);
}

} // namespace

// One service runs for the whole class, while every test makes its own Harness. Most tests share
// the pattern of harness, routes, show(), selectTab() and then input; the widget lookups work only
// once show() has built the screen.
class tst_PositionAttributionWorkspaceView : public QObject
{
    Q_OBJECT

    FakeResearchService m_service;
    // Lives as long as the test object, so files written by one test are still there for the next.
    // The name missing.json must never be written here, and no preset resource either, since two
    // tests depend on their absence.
    QTemporaryDir m_folder;

    // The members are destroyed in reverse order of declaration: the screen goes first, then the
    // view model it refers to, then the transport that the view model's clients were made with.
    // Moving a member up or down would leave one of them with a dangling reference during
    // teardown.
    struct Harness
    {
        HttpTransport transport;
        std::shared_ptr<ScriptedFilePanelPresenter> panels =
            std::make_shared<ScriptedFilePanelPresenter>();
        std::unique_ptr<PositionWorkspaceViewModel> viewModel;
        std::unique_ptr<PositionAttributionWorkspaceView> screen;

        Harness(const QString& base, const QString& bundle = QStringLiteral(":/"))
        {
            // The variable is set just for the construction of the view model and removed right
            // after, so the base URL has to be read in that constructor. Nothing leaks into the
            // next harness, which may want another address.
            qputenv("YARVO_CONSOLE_API_BASE_URL", base.toUtf8());
            viewModel = std::make_unique<PositionWorkspaceViewModel>(
                HTTPPositionAttributionClient::factory(transport), nullptr, bundle);
            qunsetenv("YARVO_CONSOLE_API_BASE_URL");
        }
        PositionAttributionWorkspaceView& show()
        {
            // The screen is made here and not in the constructor, so a test can first change the
            // view model or add routes and see how the screen opens on that state. A second call
            // would replace the screen and invalidate widget pointers taken from the first.
            screen = std::make_unique<PositionAttributionWorkspaceView>(*viewModel, panels);
            screen->resize(1180, 820);
            screen->show();
            settle();
            return *screen;
        }
        template <typename T = QWidget> T* find(const QString& name)
        {
            // Gives null when no widget has that name and type. Some stages build their widgets
            // anew when the data changes, so a pointer found earlier should not be assumed to
            // outlive a new report.
            return screen->findChild<T*>(name);
        }
        void selectTab(LabTab tab)
        {
            // The tab buttons carry their title as object name, so the title serves as the key
            // here.
            click(find<ConsoleSegmentedTabButton>(PositionAttributionWorkspaceView::tabTitle(tab)));
            settle();
        }
        ConsoleBannerBar* banner()
        {
            return find<ConsoleBannerBar>(QStringLiteral("positionBanner"));
        }
        template <typename T> T* sheet()
        {
            // Lets the click that opened the sheet take effect before looking. The first sheet of
            // the type is returned, so a test that opens a second one must first see the earlier
            // one gone.
            settle();
            return screen->findChild<T*>();
        }
        // The add-checkpoint or add-leg sheet, opened with the builder's button, on screen and
        // active; it deletes itself once it took what was typed.
        QPointer<QDialog> openSheet(bool checkpoint)
        {
            click(find(checkpoint ? QStringLiteral("addCheckpointButton")
                                  : QStringLiteral("addLegButton")));
            // The two sheet types need a common type for the conditional expression, hence the
            // casts to QDialog. The result is kept in a QPointer, which turns null when the sheet
            // deletes itself, and the tests read that as the sign of a confirmed entry.
            QDialog* opened = checkpoint ? static_cast<QDialog*>(sheet<AddCheckpointSheet>())
                                         : static_cast<QDialog*>(sheet<AddLegSheet>());
            // Keys such as Return reach a dialog's default button through the active window, so
            // the sheet is exposed and made active before it is handed out. If no sheet opened,
            // the null pointer is returned and the caller's QVERIFY reports it.
            if (opened && QTest::qWaitForWindowExposed(opened))
                QApplication::setActiveWindow(opened);
            return opened;
        }
    };

    // A laboratory without a service: the policy refuses the environment's host.
    std::unique_ptr<Harness> offline()
    {
        return std::make_unique<Harness>(QStringLiteral("https://research.example.org"));
    }
    std::unique_ptr<Harness> live(const QString& bundle = QStringLiteral(":/"))
    {
        // The service is already listening by now, since initTestCase() started it, so its base
        // URL is valid. A different bundle path lets a test start with no exhibits at all.
        return std::make_unique<Harness>(m_service.baseUrl(), bundle);
    }
    // The service answers every scenario analysis with the first exhibit's.
    void routeScenarios()
    {
        // The reply is built from each request, with its position, engine and anchor copied into
        // the figures. A fixed reply would name the exhibit's position and be refused as soon as a
        // test edits the request.
        m_service.routeHandler("POST", root + QStringLiteral("scenarios"),
                               PositionEchoingReplies::analysing(*exhibits()[0].scenarioReport));
    }

    // Types a row's text into the checkpoint sheet's rate (a decimal; empty reads as 4) or the
    // leg sheet's contracts (a whole number; empty reads as 1), confirms, and checks what the
    // laboratory received, or the refusal beneath the field with the sheet still open.
    void typeIntoASheet(LocaleEntryRows::Kind kind)
    {
        // An unpacked row says which keys to press and what they should be read as. An empty read
        // means that the entry has to be refused, and example is then the number that the refusal
        // shows as a model.
        const auto [locale, typed, read, shown, example, ending] = LocaleEntryRows::currentRow();
        // Set before the harness is built, because the sheet writes its prefilled numbers and its
        // refusals in the default locale.
        const LocaleEntryRows::DefaultLocale userLocale(locale);
        const bool whole = kind == LocaleEntryRows::Kind::whole;
        const QString field =
            whole ? QStringLiteral("legQuantityField") : QStringLiteral("checkpointRateField");

        auto harness = offline();
        harness->show();
        harness->selectTab(LabTab::records);
        const QPointer<QDialog> sheet = harness->openSheet(!whole);
        QVERIFY(sheet && sheet->isActiveWindow());
        if (!whole) // it opens on the last checkpoint in the locale's notation, and reads it back
            QCOMPARE(sheet->findChild<QLineEdit*>(QStringLiteral("checkpointSpotField"))->text(),
                     locale == u"en_US" ? QStringLiteral("193.10") : QStringLiteral("193,10"));
        // Return would confirm the sheet: an entry ends by leaving the field, or not at all.
        using E = LocaleEntryRows::Ending;
        // Rows made for other fields may end an entry with Return, which here would confirm the
        // sheet too early. Both endings that include Tab become a plain Tab, all others become no
        // ending at all.
        LocaleEntryRows::enterKeys(sheet->findChild<QLineEdit*>(field), typed,
                                   ending == E::tab || ending == E::returnThenTab ? E::tab
                                                                                  : E::none);
        // A reference, so after the confirmation it shows the changed request without being
        // fetched again. The number of items has to be copied before the click for the same
        // reason.
        const PositionEvolutionRequest& request = harness->viewModel->request();
        const qsizetype items = whole ? request.position.legs.size() : request.checkpoints.size();
        click(sheet->findChild<QWidget*>(whole ? QStringLiteral("confirmAddLegButton")
                                               : QStringLiteral("confirmAddCheckpointButton")));
        settle();
        // For a refused entry the sheet must still be there, the list must have its old length,
        // and the reason must stand in the label named after the field.
        if (!read) {
            QVERIFY(sheet && sheet->isVisible());
            QCOMPARE(whole ? request.position.legs.size() : request.checkpoints.size(), items);
            auto* message = sheet->findChild<ConsoleTextLabel*>(field + QStringLiteral("Message"));
            QVERIFY(message && message->isVisible());
            QCOMPARE(message->text(),
                     LocaleEntryRows::fallbackRefusal(
                         kind, example, whole ? QStringLiteral("1") : QStringLiteral("4")));
            return;
        }
        QTRY_VERIFY(sheet.isNull());
        if (whole) {
            QCOMPARE(request.position.legs.size(), items + 1);
            // option() gives null for an equity leg, so this also checks the kind of leg that was
            // added. The quantity is a whole number and is widened to double for the comparison
            // with the row.
            const OptionPositionLeg* option = request.position.legs.last().option();
            QVERIFY(option);
            QCOMPARE(double(option->quantity), *read);
        } else {
            QCOMPARE(request.checkpoints.size(), items + 1);
            const MarketObservationCheckpoint& added = request.checkpoints.last();
            QVERIFY(added.riskFreeRate && added.underlyingPrice);
            // The sheet takes percent and the request holds a fraction: an entry read as 4 arrives
            // as 0.04. The spot was not touched and must come through as it was prefilled.
            QCOMPARE(added.riskFreeRate->value, *read / 100);
            QCOMPARE(added.underlyingPrice->value, 193.10);
        }
    }

private slots:
    // A failure here makes Qt Test skip every test in the class, which is right because neither
    // the live harness nor the file tests can work without these two.
    void initTestCase()
    {
        QVERIFY(m_service.start());
        QVERIFY(m_folder.isValid());
    }

    void init()
    {
        // Runs before every test and every data row, so request counts start at zero and a route
        // set by an earlier test cannot answer a later one.
        m_service.clearRoutes();
        m_service.clearRequests();
    }

    void everyTabShowsExactlyOneStage()
    {
        auto harness = offline();
        PositionAttributionWorkspaceView& screen = harness->show();
        QCOMPARE(screen.objectName(), QStringLiteral("positionAttributionWorkspace"));
        auto* strip = harness->find<ConsoleSegmentedTabStrip>(QStringLiteral("positionTabStrip"));
        QStringList titles;
        // The strip is checked for its titles in order and for having no icons. The order matters
        // again below, where a tab's number picks the stage it should show.
        for (const ConsoleSegmentedTab& tab : strip->tabs()) {
            titles.append(tab.title);
            QVERIFY(tab.systemImage.isEmpty());
        }
        QCOMPARE(titles, (QStringList{"Evolution & Waterfall", "Scenarios & Stress",
                                      "Presets & Shocks", "Builder & Records", "Bridge & Greeks"}));
        const QStringList stages{"attributionStage", "scenariosStage", "controlsStage",
                                 "builderStage", "inspectorStage"};
        for (LabTab tab : PositionAttributionWorkspaceView::allTabs()) {
            harness->selectTab(tab);
            QCOMPARE(screen.selectedTab(), tab);
            int shown = 0;
            // A stage may be hidden or may not exist at all while another tab is open; both count
            // as not shown. Counting the visible ones catches a stage left behind by the previous
            // tab.
            for (const QString& stage : stages)
                if (QWidget* widget = harness->find(stage); widget && widget->isVisible())
                    ++shown;
            QCOMPARE(shown, 1);
            // The stage names above must stand in the order of the LabTab values, because the
            // tab's number is the index into them.
            QCOMPARE(screen.stage()->objectName(), stages[int(tab)]);
        }
    }

    void theLaunchLoadsOnlyWithNothingToShow()
    {
        auto withExhibits = live();
        withExhibits->show();
        // With exhibits at hand the launch has something to show, so no request for presets may
        // have gone out by the time the screen has settled.
        QCOMPARE(m_service.requestCount(root + QStringLiteral("presets")), 0);

        auto empty = live(m_folder.path()); // no resource file there
        // The route is in place before the screen is shown, so the launch's own request finds an
        // answer. The reply wraps the same exhibits that the console bundles, which gives the
        // screen a report without a resource file.
        m_service.route("GET", root + QStringLiteral("presets"),
                        Reply::text(200,
                                    AttributionDateCodec::encodeCompact(
                                        PositionPresetsBundle{QStringLiteral("1.0"), exhibits()}),
                                    "application/json"));
        empty->show();
        // Exactly one request is expected, and then the whole chain is followed: the reply is
        // decoded, the view model gets a report, and the waterfall card appears on the screen.
        QTRY_COMPARE(m_service.requestCount(root + QStringLiteral("presets")), 1);
        QTRY_VERIFY(empty->viewModel->report().has_value());
        QTRY_VERIFY(empty->find(QStringLiteral("waterfallHeaderCard")) != nullptr);
    }

    void choosingAPresetFromTheList()
    {
        auto harness = offline();
        harness->show();
        harness->selectTab(LabTab::controls);
        const PresetExhibit& straddle = exhibits()[3];
        auto* row = harness->find<ConsolePresetRow>(QStringLiteral("preset_") + straddle.presetId);
        click(row);
        // Picking a preset replaces the whole request, not just the position, so the full requests
        // are compared. The previously selected row has to give up its mark at the same time.
        QCOMPARE(harness->viewModel->request(), straddle.request);
        QVERIFY(row->isSelected());
        QVERIFY(!harness->find<ConsolePresetRow>(QStringLiteral("preset_") + exhibits()[0].presetId)
                     ->isSelected());
        QCOMPARE(harness->banner()->text(), QStringLiteral("Loaded preset: ") + straddle.title);

        // The engine picker writes only when the user picks; then no row stays selected.
        auto* engine = harness->find<QComboBox>(QStringLiteral("pricingEnginePicker"));
        QCOMPARE(engine->currentText(), QStringLiteral("Legacy Historical bsm_v1"));
        // The picker needs the focus for the arrow key to reach it. One step up from the legacy
        // engine lands on americanFdV1, which the comparison below confirms.
        engine->setFocus();
        QTest::keyClick(engine, Qt::Key_Up);
        QTest::keyClick(engine, Qt::Key_Return); // the choice the arrow moved to, sent now
        settle();
        QCOMPARE(harness->viewModel->request().pricingEngine,
                 AttributionPricingEngine::americanFdV1);
        // Once the engine differs, the request no longer equals the preset, so the row loses its
        // mark. Offline nothing can compute the changed inputs, and the banner says so.
        QVERIFY(!row->isSelected());
        QCOMPARE(harness->banner()->text(),
                 QStringLiteral("Live backend required to recompute custom inputs."));
    }

    void aSliderDragRefreshesScenariosOnceWhenReleased()
    {
        auto harness = live();
        routeScenarios();
        harness->show();
        harness->selectTab(LabTab::controls);
        auto* spot = harness->find<PositionShockSlider>(QStringLiteral("spotShockSlider"));
        QSlider* slider = spot->slider();
        // The press has to land on the thumb, because a press on the groove would page the slider
        // instead of starting a drag. All moves are measured from this first point.
        const QPoint start = handleOf(slider).center();
        sendMouse(slider, QEvent::MouseButtonPress, start, Qt::LeftButton);
        // Six moves of ten pixels each give the slider several values to pass through, so a
        // refresh for each of them would show up in the request count.
        for (int dx = 10; dx <= 60; dx += 10)
            sendMouse(slider, QEvent::MouseMove, start + QPoint(dx, 0), Qt::LeftButton);
        const double dragged = harness->viewModel->spotShockPct();
        QVERIFY2(dragged > 0, "the drag moved the shock");
        // Comparing the remainder with zero works exactly here, because multiples of 0.5 have an
        // exact binary form: 7.5 leaves 0, while 7.3 would leave about 0.3.
        QCOMPARE(std::fmod(dragged, 0.5), 0.0); // in steps of half a percent
        QCOMPARE(spot->valueText(), PositionSheetInput::spotShockText(dragged));
        // The pause gives a premature refresh time to arrive. Without it, a count of zero would
        // prove nothing, as the request could still be on its way.
        QTest::qWait(300);
        QCOMPARE(m_service.requestCount(root + QStringLiteral("scenarios")), 0); // still dragging
        sendMouse(slider, QEvent::MouseButtonRelease, start + QPoint(60, 0), Qt::NoButton);
        QTRY_COMPARE(m_service.requestCount(root + QStringLiteral("scenarios")), 1);
        // The first request has arrived; this second pause is there to catch a duplicate that
        // would follow it.
        QTest::qWait(250);
        QCOMPARE(m_service.requestCount(root + QStringLiteral("scenarios")), 1);

        // A key is an edit that ends at once.
        auto* rate = harness->find<PositionShockSlider>(QStringLiteral("rateShiftSlider"));
        rate->slider()->setFocus();
        // One key press moves the rate by one step of 25 basis points from rest. No release event
        // is needed for the refresh, which makes this the third way into the same path after drag
        // and reset.
        QTest::keyClick(rate->slider(), Qt::Key_Right);
        QCOMPARE(harness->viewModel->rateShiftBps(), 25.0);
        QCOMPARE(rate->valueText(), QStringLiteral("+25 bps"));
        QTRY_COMPARE(m_service.requestCount(root + QStringLiteral("scenarios")), 2);

        // Reset: every shock to 0 and one refresh; with every shock at rest already, the
        // analysis on screen is the one it would ask for, and nothing is sent.
        click(harness->find(QStringLiteral("resetShocksButton")));
        // The values are back at zero at once, while the refresh comes later and is awaited
        // through the count.
        QCOMPARE(harness->viewModel->spotShockPct(), 0.0);
        QCOMPARE(harness->viewModel->rateShiftBps(), 0.0);
        QCOMPARE(spot->valueText(), QStringLiteral("0.0%"));
        QTRY_COMPARE(m_service.requestCount(root + QStringLiteral("scenarios")), 3);
        click(harness->find(QStringLiteral("resetShocksButton")));
        // Waiting longer than the debounce makes the unchanged count meaningful, since a refresh
        // that had been scheduled would have gone out by then.
        QTest::qWait(PositionWorkspaceViewModel::scenarioDebounceMilliseconds + 200);
        QCOMPARE(m_service.requestCount(root + QStringLiteral("scenarios")), 3);
        // One shock moved is enough for a refresh.
        harness->viewModel->setElapsedDays(3);
        click(harness->find(QStringLiteral("resetShocksButton")));
        // The elapsed days were set on the view model and not through a slider, so the reset has
        // to look at all the shocks and not just at the ones moved by hand.
        QCOMPARE(harness->viewModel->elapsedDays(), 0.0);
        QTRY_COMPARE(m_service.requestCount(root + QStringLiteral("scenarios")), 4);
    }

    // One request per slider value: a press that leaves the thumb where it was asks for nothing
    // again (the service already has that value's scenarios).
    void oneRequestPerSliderValue_data()
    {
        // Each row lists where the pointer goes during the drag and how many requests should
        // follow. An empty list is a press and release without a move.
        QTest::addColumn<QList<int>>("moves"); // pointer offsets while the thumb is held
        QTest::addColumn<int>("requests");
        QTest::newRow("a click on the thumb") << QList<int>{} << 0;
        QTest::newRow("a drag back to where it was") << QList<int>{20, 40, 0} << 0;
        QTest::newRow("a drag to another value") << QList<int>{20, 40} << 1;
    }

    void oneRequestPerSliderValue()
    {
        QFETCH(QList<int>, moves);
        QFETCH(int, requests);
        auto harness = live();
        routeScenarios();
        harness->show();
        harness->selectTab(LabTab::controls);
        QSlider* slider =
            harness->find<PositionShockSlider>(QStringLiteral("spotShockSlider"))->slider();
        const QPoint start = handleOf(slider).center();
        QPoint at = start;
        sendMouse(slider, QEvent::MouseButtonPress, at, Qt::LeftButton);
        // Confirms that the press took hold of the thumb. If it had hit the groove, the rows that
        // expect no request would be testing something else.
        QVERIFY(slider->isSliderDown());
        for (const int dx : moves) {
            // Offsets count from the starting point and do not add up: 20, 40, 0 ends exactly
            // where the press began, so the value is the old one again.
            at = start + QPoint(dx, 0);
            sendMouse(slider, QEvent::MouseMove, at, Qt::LeftButton);
        }
        sendMouse(slider, QEvent::MouseButtonRelease, at, Qt::NoButton);
        // The wait outlasts the debounce for every row, so an expected count of 0 is as firm as a
        // count of 1.
        QTest::qWait(PositionWorkspaceViewModel::scenarioDebounceMilliseconds + 200);
        QCOMPARE(m_service.requestCount(root + QStringLiteral("scenarios")), requests);
    }

    // Whatever moves the thumb, the value text and the shock the service receives are the
    // thumb's value. Inputs: "w+"/"w-" one wheel notch up/down (three lines of 0.5 each), key
    // names for presses. The wheel once moved the thumb alone, and the next arrow press then
    // sent a shock that the text had never shown.
    void everyInputMovesValueTextAndRequestTogether_data()
    {
        // The expected values follow from the steps. A wheel notch is 3 * 0.5 = 1.5, an arrow 0.5
        // and a page 5, so two notches and an arrow give 3.5, and a page up less one notch gives
        // 3.5 as well. Home is -25, and one arrow from there gives -24.5. At the end of the range
        // a further notch has no effect.
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<double>("expected");
        QTest::newRow("one wheel notch up") << QStringList{"w+"} << 1.5;
        QTest::newRow("wheel notches, then an arrow") << QStringList{"w+", "w+", "Right"} << 3.5;
        QTest::newRow("page up, then a wheel notch down") << QStringList{"PageUp", "w-"} << 3.5;
        QTest::newRow("page down") << QStringList{"PageDown"} << -5.0;
        QTest::newRow("end") << QStringList{"End"} << 25.0;
        QTest::newRow("home, then an arrow") << QStringList{"Home", "Right"} << -24.5;
        QTest::newRow("a wheel notch past the end") << QStringList{"End", "w+"} << 25.0;
    }

    void everyInputMovesValueTextAndRequestTogether()
    {
        QFETCH(QStringList, inputs);
        QFETCH(double, expected);
        // The number of lines for each notch is an application-wide setting that differs between
        // desktops. Fixing it at 3 is what makes the expected 1.5 for a notch hold everywhere.
        QApplication::setWheelScrollLines(3);
        auto harness = live();
        routeScenarios();
        harness->show();
        harness->selectTab(LabTab::controls);
        auto* spot = harness->find<PositionShockSlider>(QStringLiteral("spotShockSlider"));
        QSlider* slider = spot->slider();
        slider->setFocus();
        for (const QString& input : inputs) {
            if (input.startsWith(u'w')) {
                // Qt counts wheel turns in eighths of a degree, and 120 is one notch of a common
                // mouse wheel. The sign gives the direction.
                const int notch = input == QLatin1String("w+") ? 120 : -120;
                const QPointF at = slider->rect().center();
                QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, notch),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(slider, &wheel);
            } else {
                // Turns the name in the row into a key through Qt's own enum: Right becomes
                // Key_Right and then Qt::Key_Right. The names in the table must therefore be
                // spelled as in Qt::Key.
                const QMetaEnum keys = QMetaEnum::fromType<Qt::Key>();
                QTest::keyClick(slider,
                                Qt::Key(keys.keyToValue(("Key_" + input).toLatin1().constData())));
            }
            settle();
            // The slider counts whole steps and the shock is derived from them: step 50 is 0, step
            // 53 is -25 + 26.5 = 1.5. The check runs after every input, so a moment where thumb,
            // text and model disagree is caught even if a later input would hide it.
            const double thumb = -25 + 0.5 * slider->value();
            QCOMPARE(harness->viewModel->spotShockPct(), thumb);
            QCOMPARE(spot->valueText(), PositionSheetInput::spotShockText(thumb));
        }
        QCOMPARE(harness->viewModel->spotShockPct(), expected);
        QCOMPARE(spot->valueText(), PositionSheetInput::spotShockText(expected));
        // One request after the last input, carrying the shock on screen.
        QTRY_COMPARE(m_service.requestCount(root + QStringLiteral("scenarios")), 1);
        // The inputs follow each other quickly enough to be gathered into one refresh. The extra
        // wait looks for a second request that would carry an intermediate value.
        QTest::qWait(250);
        QCOMPARE(m_service.requestCount(root + QStringLiteral("scenarios")), 1);
        // Reads what was really sent over HTTP and not the view model's state, so the value is
        // followed all the way from the thumb to the service.
        const QJsonObject body =
            m_service.requests(root + QStringLiteral("scenarios")).first().jsonBody();
        QCOMPARE(body.value(QStringLiteral("spot_shock_pct")).toDouble(), expected);
    }

    void addingLegsThroughTheSheet()
    {
        auto harness = offline();
        harness->show();
        harness->selectTab(LabTab::records);
        click(harness->find(QStringLiteral("addLegButton")));
        auto* sheet = harness->sheet<AddLegSheet>();
        // The sheet is looked up as a child of the screen and must be visible before anything is
        // typed. It starts with the fields of an option; the click that follows switches it to
        // equity.
        QVERIFY(sheet && sheet->isVisible());
        click(sheet->findChild<ConsoleSegmentedTabStrip*>(QStringLiteral("legInstrumentPicker"))
                  ->buttonFor(QStringLiteral("equity")));
        // An equity leg has no strike, so that field has to disappear, leaving the share count to
        // be filled in.
        QVERIFY(!sheet->findChild<QLineEdit*>(QStringLiteral("legStrikeField"))->isVisible());
        type(sheet->findChild<QLineEdit*>(QStringLiteral("legSharesField")), QStringLiteral("250"));
        click(sheet->findChild<QWidget*>(QStringLiteral("confirmAddLegButton")));
        QTRY_VERIFY(harness->sheet<AddLegSheet>() == nullptr); // closed and gone
        // A reference into the request's list of legs, good until the next leg is added. It is
        // read completely before the second sheet opens.
        const PositionLeg& added = harness->viewModel->request().position.legs.last();
        QVERIFY(added.equity());
        QCOMPARE(added.equity()->shares, 250.0);
        // The preset has two legs, so the new one is the third, and its number and kind make up
        // the id.
        QCOMPARE(added.id(), QStringLiteral("leg_3_equity"));

        // An option with a typed strike, no usable quantity and days before the last checkpoint.
        click(harness->find(QStringLiteral("addLegButton")));
        // The first sheet has deleted itself, so the pointer must be fetched anew before it is
        // used again.
        sheet = harness->sheet<AddLegSheet>();
        click(sheet->findChild<ConsoleSegmentedTabStrip*>(QStringLiteral("legDirectionPicker"))
                  ->buttonFor(QStringLiteral("short")));
        click(sheet->findChild<ConsoleSegmentedTabStrip*>(QStringLiteral("legRightPicker"))
                  ->buttonFor(QStringLiteral("put")));
        type(sheet->findChild<QLineEdit*>(QStringLiteral("legStrikeField")),
             QStringLiteral("102.75"));
        type(sheet->findChild<QLineEdit*>(QStringLiteral("legQuantityField")),
             QStringLiteral("2.5"));
        type(sheet->findChild<QLineEdit*>(QStringLiteral("legExpirationField")),
             QStringLiteral("10"));
        // Text that is no count keeps the sheet open and says why; nothing is added.
        click(sheet->findChild<QWidget*>(QStringLiteral("confirmAddLegButton")));
        settle();
        // The same sheet object is still open, which also rules out that it closed and a fresh one
        // took its place. The count of 3 is the two preset legs and the equity leg from before.
        QCOMPARE(harness->sheet<AddLegSheet>(), sheet);
        QCOMPARE(harness->viewModel->request().position.legs.size(), 3);
        auto* refusal =
            sheet->findChild<ConsoleTextLabel*>(QStringLiteral("legQuantityFieldMessage"));
        QVERIFY(refusal && refusal->isVisible());
        QCOMPARE(refusal->text(),
                 QStringLiteral("Not a whole number (write it as 30, or leave it empty for 1)."));
        // Only the contracts were wrong, so the valid strike of 102.75 must not show a message.
        QVERIFY(!sheet->findChild<QWidget*>(QStringLiteral("legStrikeFieldMessage"))->isVisible());
        // An empty field takes its fallback.
        type(sheet->findChild<QLineEdit*>(QStringLiteral("legQuantityField")), QString());
        click(sheet->findChild<QWidget*>(QStringLiteral("confirmAddLegButton")));
        settle();
        const OptionPositionLeg* option =
            harness->viewModel->request().position.legs.last().option();
        QVERIFY(option);
        // The id takes the strike without its decimals, cut and not rounded: 102.75 gives 102, not
        // 103. The leg itself keeps the full 102.75.
        QCOMPARE(option->legId, QStringLiteral("leg_4_put_102"));
        QCOMPARE(option->direction, QStringLiteral("short"));
        QCOMPARE(option->quantity, qint64(1));
        QCOMPARE(option->strike, 102.75);
        // The typed 10 days count from the last checkpoint and not from today, so the result does
        // not depend on when the test runs.
        QCOMPARE(harness->viewModel->request().checkpoints.last().timestamp.daysTo(
                     option->expirationTimestamp),
                 qint64(10));
        QTRY_VERIFY(harness->find(QStringLiteral("legRow_leg_4_put_102")) != nullptr);
        auto* legs = harness->find<ConsolePanelCard>(QStringLiteral("positionLegsPanel"));
        QCOMPARE(legs->title(), QStringLiteral("Position Legs (4)"));

        // Cancel changes nothing.
        click(harness->find(QStringLiteral("addLegButton")));
        click(harness->sheet<AddLegSheet>()->findChild<QWidget*>(
            QStringLiteral("sheetCancelButton")));
        // The count of 4 includes both legs added above, so the cancelled sheet has left no trace.
        QCOMPARE(harness->viewModel->request().position.legs.size(), 4);
    }

    // Reasons that wrap get the room of all their lines: they were squeezed into one line's
    // height, cut at the top and the bottom.
    void aSheetsReasonsFitTheirRoom()
    {
        auto harness = offline();
        harness->show();
        harness->selectTab(LabTab::records);
        click(harness->find(QStringLiteral("addLegButton")));
        auto* sheet = harness->sheet<AddLegSheet>();
        // The same mistyped number goes into three fields, so several reasons are on show together
        // and compete for the room.
        const QStringList fields{"legStrikeField", "legQuantityField", "legExpirationField"};
        for (const QString& name : fields)
            type(sheet->findChild<QLineEdit*>(name), QStringLiteral("1o0"));
        click(sheet->findChild<QWidget*>(QStringLiteral("confirmAddLegButton")));
        settle();
        QVERIFY(sheet->isVisible());
        int wrapped = 0;
        for (const QString& name : fields) {
            auto* reason = sheet->findChild<ConsoleTextLabel*>(name + QStringLiteral("Message"));
            QVERIFY(reason && reason->isVisible());
            // A label that wraps needs more height the narrower it is, so the height needed is
            // asked for at the width the label really got.
            const int needed = reason->heightForWidth(reason->width());
            // Counts a reason as wrapped when it needs more than one and a half lines: with lines
            // of 16 points, 32 counts and 16 does not. The factor leaves room for small margins
            // around a single line.
            wrapped += needed > QFontMetrics(reason->font()).height() * 3 / 2 ? 1 : 0;
            QVERIFY2(
                reason->height() >= needed,
                qPrintable(name +
                           QStringLiteral(": %1 of %2 points").arg(reason->height()).arg(needed)));
            // Within its group, beneath its field, inside the sheet.
            const QRect inSheet(reason->mapTo(sheet, QPoint()), reason->size());
            // The label's own rectangle is relative to its group, so it is first mapped into the
            // sheet. The two checks after it stay in the group's coordinates, which label and
            // field share.
            QVERIFY(sheet->rect().contains(inSheet));
            QVERIFY(reason->geometry().top() >=
                    sheet->findChild<QLineEdit*>(name)->geometry().bottom());
            QVERIFY(reason->parentWidget()->rect().contains(reason->geometry()));
        }
        // Keeps the test from passing for no reason. If none of the texts wrapped at this width,
        // the height checks above would say nothing about wrapped ones.
        QVERIFY2(wrapped > 0, "the reasons wrap at the sheet's width");
    }

    // Each refusal of the sheets: text that is no number, a count or a day that cannot be, and
    // an empty price, which no number could stand in for (a spot of $100 on a $193 position).
    void aSheetKeepsItsRoomForRefusals_data()
    {
        // Each row names the field that is refused, what is typed into it, and another field that
        // the user would click next. The equity row uses the same field for both, as it is the one
        // visible field of that form in question.
        QTest::addColumn<bool>("checkpoint");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("aimedAt");
        QTest::addColumn<QString>("reason");
        // A letter o in the place of a zero, so the text looks like a number but cannot be read as
        // one.
        const QString typo = QStringLiteral("1o0");
        QTest::newRow("leg days, then a click on the contracts")
            << false << QStringLiteral("legExpirationField") << typo
            << QStringLiteral("legQuantityField")
            << QStringLiteral("Not a number (write it as 142.5, or leave it empty for 30).");
        QTest::newRow("leg strike, then a click on the days")
            << false << QStringLiteral("legStrikeField") << typo
            << QStringLiteral("legExpirationField")
            << QStringLiteral("Not a number (write it as 142.5).");
        QTest::newRow("leg strike left empty")
            << false << QStringLiteral("legStrikeField") << QString()
            << QStringLiteral("legQuantityField")
            << QStringLiteral("Enter the strike (write it as 142.5).");
        QTest::newRow("leg strike below the lowest")
            << false << QStringLiteral("legStrikeField") << QStringLiteral("0.3")
            << QStringLiteral("legQuantityField")
            << QStringLiteral("At least 0.5: the lowest strike a leg takes.");
        QTest::newRow("leg of 0 contracts")
            << false << QStringLiteral("legQuantityField") << QStringLiteral("0")
            << QStringLiteral("legExpirationField")
            << QStringLiteral("At least 1 contract (or leave it empty for 1).");
        QTest::newRow("leg of -3 contracts")
            << false << QStringLiteral("legQuantityField") << QStringLiteral("-3")
            << QStringLiteral("legStrikeField")
            << QStringLiteral("At least 1 contract (or leave it empty for 1).");
        QTest::newRow("leg expiring 5 days before the last checkpoint")
            << false << QStringLiteral("legExpirationField") << QStringLiteral("-5")
            << QStringLiteral("legQuantityField")
            << QStringLiteral("At least 0 days: an option cannot expire before the last "
                              "checkpoint (or leave it empty for 30).");
        QTest::newRow("leg expiring beyond a century")
            << false << QStringLiteral("legExpirationField") << QStringLiteral("40000")
            << QStringLiteral("legQuantityField")
            << QStringLiteral("At most 36500 days (or leave it empty for 30).");
        QTest::newRow("equity of no shares")
            << false << QStringLiteral("legSharesField") << QStringLiteral("0")
            << QStringLiteral("legSharesField")
            << QStringLiteral("At least 1 share (or leave it empty for 100).");
        QTest::newRow("checkpoint days, then a click on the spot")
            << true << QStringLiteral("checkpointDaysField") << typo
            << QStringLiteral("checkpointSpotField")
            << QStringLiteral("Not a number (write it as 142.5, or leave it empty for 1).");
        QTest::newRow("checkpoint 4 days before the prior one")
            << true << QStringLiteral("checkpointDaysField") << QStringLiteral("-4")
            << QStringLiteral("checkpointSpotField")
            << QStringLiteral("At least 0 days: a checkpoint cannot come before the one it "
                              "follows (or leave it empty for 1).");
        QTest::newRow("checkpoint spot, then a click on the rate")
            << true << QStringLiteral("checkpointSpotField") << typo
            << QStringLiteral("checkpointRateField")
            << QStringLiteral("Not a number (write it as 142.5).");
        QTest::newRow("checkpoint spot left empty")
            << true << QStringLiteral("checkpointSpotField") << QString()
            << QStringLiteral("checkpointRateField")
            << QStringLiteral("Enter the underlying price (write it as 142.5).");
        QTest::newRow("checkpoint spot of blanks")
            << true << QStringLiteral("checkpointSpotField") << QStringLiteral("   ")
            << QStringLiteral("checkpointDaysField")
            << QStringLiteral("Enter the underlying price (write it as 142.5).");
        QTest::newRow("checkpoint spot of zero")
            << true << QStringLiteral("checkpointSpotField") << QStringLiteral("0")
            << QStringLiteral("checkpointRateField")
            << QStringLiteral("At least 0.01: a price above zero.");
    }

    // A refusal says why beside its field, adds nothing, and moves nothing: the sheet keeps its
    // height and every field its place, so the next click aimed at a field lands in it.
    void aSheetKeepsItsRoomForRefusals()
    {
        QFETCH(bool, checkpoint);
        QFETCH(QString, refused);
        QFETCH(QString, typed);
        QFETCH(QString, aimedAt);
        QFETCH(QString, reason);
        auto harness = offline();
        harness->show();
        harness->selectTab(LabTab::records);
        // A copy and not a reference, since it has to keep the state from before the refusal for
        // the comparison below.
        const PositionEvolutionRequest position = harness->viewModel->request();
        const QPointer<QDialog> sheet = harness->openSheet(checkpoint);
        QVERIFY(sheet && sheet->isVisible());
        // Switching to equity changes which fields are shown, so it is done before any height or
        // place is measured.
        if (refused == QLatin1String("legSharesField"))
            click(sheet->findChild<ConsoleSegmentedTabStrip*>(QStringLiteral("legInstrumentPicker"))
                      ->buttonFor(QStringLiteral("equity")));
        settle();
        // Measures every line edit of the sheet in the sheet's coordinates, hidden ones included.
        // Called before and after the refusal, it shows a shift of any field, not just of the
        // refused one.
        const auto places = [sheet] {
            QList<QRect> boxes;
            for (QLineEdit* field : sheet->findChildren<QLineEdit*>())
                boxes.append(QRect(field->mapTo(sheet, QPoint()), field->size()));
            return boxes;
        };
        const int height = sheet->height();
        const QList<QRect> before = places();
        auto* target = sheet->findChild<QLineEdit*>(aimedAt);
        // The aim is fixed before the message appears, as a user would have aimed. The later look
        // at what lies under this point proves that the click would still reach the intended
        // field.
        const QPoint aim = target->mapTo(sheet, target->rect().center());

        type(sheet->findChild<QLineEdit*>(refused), typed);
        click(sheet->findChild<QWidget*>(checkpoint ? QStringLiteral("confirmAddCheckpointButton")
                                                    : QStringLiteral("confirmAddLegButton")));
        settle();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(harness->viewModel->request(), position);
        auto* message = sheet->findChild<ConsoleTextLabel*>(refused + QStringLiteral("Message"));
        QVERIFY(message && message->isVisible());
        QCOMPARE(message->text(), reason);
        // The reason must fit the room that was kept for it. Without this check a sheet could hold
        // its height simply by cutting the text short.
        QVERIFY(!message->isTruncated());
        QCOMPARE(sheet->height(), height);
        QCOMPARE(places(), before);
        QCOMPARE(sheet->childAt(aim), target);
        // The refusal stays while the user goes to another field, and goes with the next edit.
        click(target);
        QVERIFY(message->isVisible());
        // Typing removes the message without another confirmation. The height is compared once
        // more, because the room must remain when the message goes, just as it was there before
        // the message came.
        type(sheet->findChild<QLineEdit*>(refused), QStringLiteral("2"));
        QVERIFY(!message->isVisible());
        QCOMPARE(sheet->height(), height);
    }

    // Days of nothing but blanks look empty and read as empty: the fallback, never a refusal.
    void blankDaysReadAsEmpty()
    {
        auto harness = offline();
        harness->show();
        harness->selectTab(LabTab::records);
        // The number and the last timestamp are copied before the sheet opens, since the request
        // they come from is about to change.
        const qsizetype checkpoints = harness->viewModel->request().checkpoints.size();
        const QDateTime last = harness->viewModel->request().checkpoints.last().timestamp;
        click(harness->find(QStringLiteral("addCheckpointButton")));
        auto* checkpointSheet = harness->sheet<AddCheckpointSheet>();
        type(checkpointSheet->findChild<QLineEdit*>(QStringLiteral("checkpointDaysField")),
             QStringLiteral("  "));
        click(checkpointSheet->findChild<QWidget*>(QStringLiteral("confirmAddCheckpointButton")));
        QTRY_VERIFY(harness->sheet<AddCheckpointSheet>() == nullptr);
        QTRY_COMPARE(harness->viewModel->request().checkpoints.size(), checkpoints + 1);
        // The fallback for the days of a checkpoint is 1, counted from the checkpoint that was
        // last before.
        QCOMPARE(last.daysTo(harness->viewModel->request().checkpoints.last().timestamp),
                 qint64(1));

        click(harness->find(QStringLiteral("addLegButton")));
        auto* legSheet = harness->sheet<AddLegSheet>();
        type(legSheet->findChild<QLineEdit*>(QStringLiteral("legExpirationField")),
             QStringLiteral("  "));
        click(legSheet->findChild<QWidget*>(QStringLiteral("confirmAddLegButton")));
        QTRY_VERIFY(harness->sheet<AddLegSheet>() == nullptr);
        const OptionPositionLeg* option =
            harness->viewModel->request().position.legs.last().option();
        QVERIFY(option);
        // The fallback for an expiration is 30 days. It counts from the checkpoint added in the
        // first half of the test, because that one is now the last.
        QCOMPARE(harness->viewModel->request().checkpoints.last().timestamp.daysTo(
                     option->expirationTimestamp),
                 qint64(30));
    }

    void addingACheckpointThroughTheSheet()
    {
        auto harness = offline();
        harness->show();
        harness->selectTab(LabTab::records);
        click(harness->find(QStringLiteral("addCheckpointButton")));
        // Typed as the sheet and not as QDialog, so it can be compared directly with what sheet()
        // finds. It turns null when the sheet deletes itself.
        const QPointer<AddCheckpointSheet> sheet = harness->sheet<AddCheckpointSheet>();
        QVERIFY(sheet);
        // It opens on the last checkpoint's market: spot 193.10, 41 % volatility.
        QCOMPARE(sheet->findChild<QLineEdit*>(QStringLiteral("checkpointSpotField"))->text(),
                 QStringLiteral("193.10"));
        QCOMPARE(sheet->findChild<QLineEdit*>(QStringLiteral("checkpointVolatilityField"))->text(),
                 QStringLiteral("41.0"));
        QCOMPARE(sheet->findChild<QLineEdit*>(QStringLiteral("checkpointLabelField"))->text(),
                 QStringLiteral("Scenario Checkpoint"));
        // Emptying the days on purpose lets the last confirmation show that an empty field reads
        // as 1 day.
        type(sheet->findChild<QLineEdit*>(QStringLiteral("checkpointDaysField")), QString());
        const QDateTime last = harness->viewModel->request().checkpoints.last().timestamp;
        const auto confirm = [&] {
            click(sheet->findChild<QWidget*>(QStringLiteral("confirmAddCheckpointButton")));
            settle();
        };
        // Takes the name without its ending, so checkpointSpot leads to
        // checkpointSpotFieldMessage. A hidden or absent message gives an empty string, which is
        // how the test asks whether a field is content.
        const auto messageOf = [&](const QString& field) {
            auto* message =
                sheet->findChild<ConsoleTextLabel*>(field + QStringLiteral("FieldMessage"));
            return message && message->isVisible() ? message->text() : QString();
        };
        // A typo in the spot is refused, not replaced by the fallback spot of 100; a volatility
        // below zero is refused, not made the lowest the laboratory takes. The sheet stays open.
        auto* spot = sheet->findChild<QLineEdit*>(QStringLiteral("checkpointSpotField"));
        auto* volatility =
            sheet->findChild<QLineEdit*>(QStringLiteral("checkpointVolatilityField"));
        // Two fields are wrong at once, to show that each gets its own reason and that the first
        // one found does not hide the other.
        type(spot, QStringLiteral("19o.5"));
        type(volatility, QStringLiteral("-20"));
        confirm();
        QCOMPARE(harness->sheet<AddCheckpointSheet>(), sheet.data());
        // Still the three checkpoints of the preset, so neither wrong entry was quietly replaced
        // by a number and accepted.
        QCOMPARE(harness->viewModel->request().checkpoints.size(), 3);
        QCOMPARE(messageOf(QStringLiteral("checkpointSpot")),
                 QStringLiteral("Not a number (write it as 142.5)."));
        QCOMPARE(messageOf(QStringLiteral("checkpointVolatility")),
                 QStringLiteral("At least 0.5 percent: a volatility above zero (or leave it empty "
                                "for 30)."));
        QCOMPARE(volatility->text(), QStringLiteral("-20")); // what was typed stays to be mended
        // Above the highest volatility: refused too, not made 300 %.
        type(spot, QStringLiteral("193.10"));
        type(volatility, QStringLiteral("400"));
        confirm();
        QCOMPARE(harness->sheet<AddCheckpointSheet>(), sheet.data());
        // The spot was mended and loses its reason, while the volatility has a new one for its
        // upper limit. The reasons are thus renewed field by field.
        QCOMPARE(messageOf(QStringLiteral("checkpointSpot")), QString());
        QCOMPARE(messageOf(QStringLiteral("checkpointVolatility")),
                 QStringLiteral("At most 300 percent (or leave it empty for 30)."));
        type(volatility, QStringLiteral("45.55"));
        confirm();
        QTRY_VERIFY(sheet.isNull());
        const MarketObservationCheckpoint& added = harness->viewModel->request().checkpoints.last();
        // Three checkpoints came before, and the new one takes that number for its id.
        QCOMPARE(added.checkpointId, QStringLiteral("cp_3"));
        QCOMPARE(added.label, QStringLiteral("Scenario Checkpoint"));
        QCOMPARE(last.daysTo(added.timestamp), qint64(1)); // an empty day count reads as 1
        // Compared with == because QCOMPARE allows a small difference between doubles. The typed
        // 45.55 percent must become exactly the double that 0.4555 is.
        QVERIFY(added.volatility->value == 0.4555);
        QTRY_COMPARE(textOf(harness->find(QStringLiteral("checkpointRow_cp_3")),
                            QStringLiteral("checkpointVolatility")),
                     QStringLiteral("\u03c3 = 45.55%"));
    }

    // Every sheet refuses, beside the field, what the laboratory would otherwise change, and
    // stays open with nothing added: the rates and yields out of their range, a volatility at or
    // below zero, a strike no leg can hold.
    void aSheetRefusesWhatWouldBeChanged_data()
    {
        QTest::addColumn<bool>("checkpoint");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        // The rows run in German, so the limit in the text has a decimal comma. The sentence is
        // shared by three rows: zero, a negative number, and 0,2, which is above zero but below
        // the limit.
        const QString volatility = QStringLiteral("At least 0,5 percent: a volatility above zero "
                                                  "(or leave it empty for 30).");
        QTest::newRow("volatility of zero") << true << "checkpointVolatilityField"
                                            << "0" << volatility;
        QTest::newRow("volatility of -20") << true << "checkpointVolatilityField"
                                           << "-20" << volatility;
        QTest::newRow("volatility of 0,2 %") << true << "checkpointVolatilityField"
                                             << "0,2" << volatility;
        QTest::newRow("rate of -10 %") << true << "checkpointRateField"
                                       << "-10"
                                       << "At least -5 percent (or leave it empty for 4).";
        QTest::newRow("rate of 50 %") << true << "checkpointRateField"
                                      << "50"
                                      << "At most 30 percent (or leave it empty for 4).";
        QTest::newRow("dividend yield of -1 %")
            << true << "checkpointDividendField"
            << "-1"
            << "At least 0 percent: a dividend yield cannot be negative (or leave it empty for 0).";
        QTest::newRow("dividend yield of 45 %") << true << "checkpointDividendField"
                                                << "45"
                                                << "At most 30 percent (or leave it empty for 0).";
        // The one row for the leg sheet. A strike of 10000000000000000 lies above the limit quoted
        // in the reason, and the sheet has to say so instead of adding a leg with another strike.
        QTest::newRow("strike beyond what names a leg") << false << "legStrikeField"
                                                        << "10000000000000000"
                                                        << "At most 9007199254740992.";
    }

    void aSheetRefusesWhatWouldBeChanged()
    {
        QFETCH(bool, checkpoint);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        // Has to stand before the sheet is built, so that an entry such as 0,2 is read with a
        // decimal comma and the reason is written in the same notation.
        const LocaleEntryRows::DefaultLocale userLocale(QStringLiteral("de_DE"));
        auto harness = offline();
        harness->show();
        harness->selectTab(LabTab::records);
        const PositionEvolutionRequest position = harness->viewModel->request();
        const QPointer<QDialog> sheet = harness->openSheet(checkpoint);
        // The sheet must be the active window for Return to reach its default button. If it were
        // not, the entry would never be confirmed and no message would appear.
        QVERIFY(sheet && sheet->isActiveWindow());
        auto* entry = sheet->findChild<QLineEdit*>(field);
        // Return confirms the sheet, as its default button.
        LocaleEntryRows::enterKeys(entry, typed, LocaleEntryRows::Ending::returnKey);
        settle();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(harness->viewModel->request(), position);
        auto* message = sheet->findChild<ConsoleTextLabel*>(field + QStringLiteral("Message"));
        QVERIFY(message && message->isVisible());
        QCOMPARE(message->text(), reason);
        // The entry stays as typed and is not moved to the nearest allowed value, so the user can
        // see what was refused.
        QCOMPARE(entry->text(), typed);
        click(sheet->findChild<QWidget*>(QStringLiteral("sheetCancelButton")));
    }

    // The SPY exhibit's last checkpoint holds σ 0.140277: the sheet shows every digit of it in
    // the user's locale, and a checkpoint that changes only the price sends the volatility, rate
    // and dividend yield it was prefilled with, to the last bit, to the service.
    void theCheckpointSheetSendsItsPrefillToTheLastDigit_data()
    {
        // Both rows use the same exhibit and the same new price, written with a comma in one and a
        // point in the other. What reaches the service must be the same in both.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("shown"); // spot, volatility, rate, dividend
        QTest::addColumn<QString>("price");
        QTest::newRow("de_DE") << "de_DE" << QStringList{"550,43", "14,0277", "4,05", "1,20"}
                               << "560,5";
        QTest::newRow("en_US") << "en_US" << QStringList{"550.43", "14.0277", "4.05", "1.20"}
                               << "560.5";
    }

    void theCheckpointSheetSendsItsPrefillToTheLastDigit()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, shown);
        QFETCH(QString, price);
        const LocaleEntryRows::DefaultLocale userLocale(locale);
        auto harness = live();
        const PresetExhibit& spy = exhibits()[1];
        const MarketObservationCheckpoint& lastOfSpy = spy.request.checkpoints.last();
        // States what the test depends on. If the exhibit changed, this line would fail first,
        // instead of the comparisons of single digits further down.
        QCOMPARE(lastOfSpy.volatility->value, 0.140277);
        harness->viewModel->selectPreset(spy.presetId);
        // The attribute route answers with this exhibit's figures put under the edited request.
        // Adding a checkpoint asks for a computation, and figures for the old request would be
        // refused.
        m_service.routeHandler("POST", root + QStringLiteral("attribute"),
                               PositionEchoingReplies::attributing(spy.report));
        routeScenarios();
        harness->show();
        harness->selectTab(LabTab::records);
        const QPointer<QDialog> sheet = harness->openSheet(true);
        QVERIFY(sheet && sheet->isActiveWindow());
        const QStringList fields{"checkpointSpotField", "checkpointVolatilityField",
                                 "checkpointRateField", "checkpointDividendField"};
        // The sheet shows percent: 0.140277 appears as 14.0277 with all its digits, while the
        // shorter values are filled up to two decimals, as in 4.05 and 1.20.
        for (int i = 0; i < fields.size(); ++i)
            QCOMPARE(sheet->findChild<QLineEdit*>(fields[i])->text(), shown[i]);

        // Leaving the field sends nothing of its own; the button does.
        LocaleEntryRows::enterKeys(sheet->findChild<QLineEdit*>(fields[0]), price,
                                   LocaleEntryRows::Ending::tab);
        click(sheet->findChild<QWidget*>(QStringLiteral("confirmAddCheckpointButton")));
        QTRY_VERIFY(sheet.isNull());
        // One request for one confirmation. Leaving the price field with Tab must not have sent a
        // request of its own.
        QTRY_COMPARE(m_service.requestCount(root + QStringLiteral("attribute")), 1);

        const MarketObservationCheckpoint& added = harness->viewModel->request().checkpoints.last();
        QVERIFY(added.underlyingPrice->value == 560.5);
        // The prefilled percent and the stored fraction are two different doubles, and turning one
        // into the other can change the last bit. The comparison is exact, because an untouched
        // field has to give back the very value it was opened with.
        QVERIFY(added.volatility->value == lastOfSpy.volatility->value);
        QVERIFY(added.riskFreeRate->value == lastOfSpy.riskFreeRate->value);
        QVERIFY(added.dividendYield->value == lastOfSpy.dividendYield->value);
        // What the service was sent: the same bits, written as the exhibit holds them.
        const QJsonObject sent = m_service.requests(root + QStringLiteral("attribute"))
                                     .first()
                                     .jsonBody()[QStringLiteral("checkpoints")]
                                     .toArray()
                                     .last()
                                     .toObject();
        // A missing key or object reads as 0 in Qt's JSON classes, so a field that was left out
        // fails the comparison and does not crash.
        const auto valueOf = [&sent](const char* key) {
            return sent[QLatin1String(key)].toObject()[QStringLiteral("value")].toDouble();
        };
        QVERIFY(valueOf("underlying_price") == 560.5);
        QVERIFY(valueOf("volatility") == 0.140277);
        QVERIFY(valueOf("risk_free_rate") == 0.0405);
        QVERIFY(valueOf("dividend_yield") == 0.012);
        // The raw bytes are looked at as well, because parsing would hide how a number was
        // written. The text must hold four volatility objects and the short form 0.140277, not a
        // long form that starts with 0.14027699.
        const QByteArray body = m_service.requests(root + QStringLiteral("attribute")).first().body;
        QVERIFY2(body.count("\"volatility\":{") == 4, body.left(200).constData());
        QVERIFY(body.contains("\"value\":0.140277"));
        QVERIFY(!body.contains("0.14027699"));
        QTRY_COMPARE(harness->viewModel->sourceStatus().label,
                     QStringLiteral("Live Service \u00b7 127.0.0.1"));
    }

    // A list shows every decimal its rows hold: a strike of 187.555 and a spot of 550.435 are
    // not the $187.56 and $550.44 of other legs and checkpoints.
    void theBuilderListsEveryDecimal()
    {
        auto harness = offline();
        // A copy is edited and handed over in one piece before the screen is built, so the rows
        // are made from these values from the beginning.
        PositionEvolutionRequest request = harness->viewModel->request();
        // std::get throws if the leg is not an option, so the preset's first leg has to be one.
        std::get<OptionPositionLeg>(request.position.legs[0].payload).strike = 187.555;
        request.checkpoints.last().underlyingPrice->value = 550.435;
        request.checkpoints.last().volatility->value = 0.140277;
        harness->viewModel->setRequest(request);
        harness->show();
        harness->selectTab(LabTab::records);
        auto* legRow = harness->find(QStringLiteral("legRow_") + request.position.legs[0].id());
        QVERIFY(legRow);
        // The text of the leg row sits in a label that is not looked up by name, so all labels are
        // gathered and one has to match in full. A failure prints them all.
        QStringList texts;
        for (auto* label : legRow->findChildren<ConsoleTextLabel*>())
            texts.append(label->text());
        QVERIFY2(texts.contains(QStringLiteral("Long 2x $187.555 Call")),
                 qPrintable(texts.join(u'|')));
        QWidget* checkpointRow = harness->find(QStringLiteral("checkpointRow_") +
                                               request.checkpoints.last().checkpointId);
        QCOMPARE(textOf(checkpointRow, QStringLiteral("checkpointSpot")),
                 QStringLiteral("S = $550.435"));
        QCOMPARE(textOf(checkpointRow, QStringLiteral("checkpointVolatility")),
                 QStringLiteral("\u03c3 = 14.0277%"));
    }

    // The console's one rule for typed numbers in the sheets' optional fields: the checkpoint's
    // rate (a decimal, empty reads as 4) and the leg's contracts (a whole number, empty reads as
    // 1), typed key by key, some left with Tab, then confirmed.
    void sheetDecimalFieldReadsTheLocale_data()
    {
        // The shared table supplies the rows that hold for any decimal field of the console. The
        // rows added here concern the empty entry, whose fallback of 4 belongs to this field.
        // Their values follow the column order: locale, typed text, number read, text shown,
        // example and ending.
        LocaleEntryRows::addColumns();
        LocaleEntryRows::addRows(LocaleEntryRows::Kind::decimal);
        QTest::newRow("de_DE empty takes the fallback")
            << "de_DE" << QString() << std::optional(4.0) << QString() << "142,5"
            << LocaleEntryRows::Ending::none;
        // A field that looks empty is empty.
        QTest::newRow("en_US spaces take the fallback")
            << "en_US" << QStringLiteral("  ") << std::optional(4.0) << QString() << "142.5"
            << LocaleEntryRows::Ending::tab;
    }

    void sheetDecimalFieldReadsTheLocale() { typeIntoASheet(LocaleEntryRows::Kind::decimal); }

    void sheetWholeNumberFieldReadsTheLocale_data()
    {
        // Same columns as for the decimals, with a fallback of 1. The blanks include a no-break
        // space, which looks empty to the user and must be treated like a common space.
        LocaleEntryRows::addColumns();
        LocaleEntryRows::addRows(LocaleEntryRows::Kind::whole);
        QTest::newRow("fr_FR empty takes the fallback")
            << "fr_FR" << QString() << std::optional(1.0) << QString() << "30"
            << LocaleEntryRows::Ending::tab;
        QTest::newRow("de_DE two spaces take the fallback")
            << "de_DE" << QStringLiteral("  ") << std::optional(1.0) << QString() << "30"
            << LocaleEntryRows::Ending::none;
        QTest::newRow("fr_FR a no-break space takes the fallback")
            << "fr_FR" << QStringLiteral("\u00a0") << std::optional(1.0) << QString() << "30"
            << LocaleEntryRows::Ending::none;
    }

    void sheetWholeNumberFieldReadsTheLocale() { typeIntoASheet(LocaleEntryRows::Kind::whole); }

    void removingALegFromItsRow()
    {
        auto harness = offline();
        harness->show();
        harness->selectTab(LabTab::records);
        // One removal button for each of the preset's two legs, all with the same object name. The
        // click below therefore searches inside the row of the leg that should go.
        QCOMPARE(
            harness->screen->findChildren<QToolButton*>(QStringLiteral("removeLegButton")).size(),
            2);
        click(harness->find(QStringLiteral("legRow_leg_2_call_200"))
                  ->findChild<QToolButton*>(QStringLiteral("removeLegButton")));
        // Only one leg is left, and the list is built anew in answer to that, so the missing
        // buttons are awaited rather than checked at once.
        QCOMPARE(harness->viewModel->request().position.legs.size(), 1);
        // With a single leg no row offers removal.
        QTRY_COMPARE(
            harness->screen->findChildren<QToolButton*>(QStringLiteral("removeLegButton")).size(),
            0);
    }

    void importingThroughTheOpenPanel()
    {
        auto harness = offline();
        harness->show();
        harness->selectTab(LabTab::controls);
        const PresetExhibit& straddle = exhibits()[3];
        const QString path = m_folder.filePath(QStringLiteral("record.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file holds an export record, of which the import takes the request. The file is
        // closed before the click so that all bytes are on disk when it is read.
        file.write(AttributionDateCodec::encodePretty(straddle.exportRecord));
        file.close();

        // No answer from the panel stands for a cancelled one. The count shows that the panel was
        // asked, and the request shows that nothing came of it.
        harness->panels->openAnswer = std::nullopt; // cancelled: nothing happens
        click(harness->find(QStringLiteral("importJSONButton")));
        QCOMPARE(harness->panels->openRequests, 1);
        QCOMPARE(harness->viewModel->request(), exhibits()[0].request);

        // The failure names the file without its folder and gives the system's reason.
        harness->panels->openAnswer = m_folder.filePath(QStringLiteral("missing.json"));
        click(harness->find(QStringLiteral("importJSONButton")));
        QTRY_COMPARE(harness->banner()->text(),
                     QStringLiteral("Could not read selected file. \"missing.json\" could not be "
                                    "opened: No such file or directory"));

        // An error takes precedence over a status in the banner. The old one is removed so that
        // the text read after the next import can only come from that import.
        harness->viewModel->setErrorMessage(std::nullopt);
        harness->panels->openAnswer = path;
        click(harness->find(QStringLiteral("importJSONButton")));
        QTRY_COMPARE(harness->viewModel->request(), straddle.request);
        QCOMPARE(harness->banner()->text(),
                 QStringLiteral("Imported saved research record offline."));
    }

    void importRefusesWhatIsNoPlainFile_data() { HostileFiles::addImportRows(); }

    // The button returns at once and the refusal, naming the file, follows; a named pipe is
    // watched, so an import that waits on it fails the test instead of hanging it. The position
    // under study stays.
    void importRefusesWhatIsNoPlainFile()
    {
        QFETCH(int, hazard);
        QFETCH(QString, refusal);
        QTemporaryDir folder;
        // The hazard travels through the table as an int and is turned back into the enum here. It
        // is made in a folder of its own, and an empty path means that it could not be set up.
        const QString path = HostileFiles::plantImport(HostileFiles::Import(hazard), folder.path());
        QVERIFY2(!path.isEmpty(), "the hazard could not be made");
        auto harness = offline();
        harness->show();
        harness->selectTab(LabTab::controls);
        const PositionEvolutionRequest before = harness->viewModel->request();

        harness->panels->openAnswer = path;
        // Has to be running before the click, as the import could otherwise block on the pipe with
        // nothing to release it.
        HostileFiles::PipeWatchdog watchdog(path);
        click(harness->find(QStringLiteral("importJSONButton")));
        // The click has returned by now and the refusal is still to come, so it is awaited. After
        // it the watchdog is asked whether it had to step in.
        QTRY_VERIFY(harness->viewModel->errorMessage());
        QVERIFY2(!watchdog.stop(), "the import waited on the file");
        QCOMPARE(harness->banner()->text(),
                 QStringLiteral("Could not read selected file. ") + refusal);
        // The request is compared with the copy taken before the click, so a refused file must not
        // have changed any part of it.
        QCOMPARE(harness->viewModel->request(), before);
    }

    void exportsReplaceALinkNotItsTarget_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");
        QTest::newRow("JSON record") << "exportJSONAction"
                                     << "chosen.json";
        QTest::newRow("Markdown summary") << "exportMarkdownAction"
                                          << "chosen.md";
        QTest::newRow("CSV history") << "exportCSVAction"
                                     << "chosen.csv";
    }

    // A link planted at the chosen name is replaced by the export; the file it pointed to, in
    // another folder, stays as it was.
    void exportsReplaceALinkNotItsTarget()
    {
        QFETCH(QString, action);
        QFETCH(QString, name);
        QTemporaryDir folder;
        const HostileFiles::PlantedLink planted = HostileFiles::plantLink(folder.path(), name);
        auto harness = offline();
        harness->show();
        // The save panel answers with the link's own path, as if the user had chosen that name.
        // The action is triggered directly, without opening its menu.
        harness->panels->saveAnswer = planted.linkPath;
        harness->find<QAction>(action)->trigger();
        QTRY_COMPARE(harness->banner()->text(), QStringLiteral("Exported ") + name);
        // Two things are asked: the file behind the link is as it was, and something with content
        // now stands at the chosen name. An export that wrote through the link would fail the
        // first.
        QVERIFY2(planted.targetDamage().isEmpty(), qPrintable(planted.targetDamage()));
        QVERIFY(!HostileFiles::regularFileBytes(planted.linkPath).isEmpty());
    }

    void exportingThroughTheSavePanel()
    {
        auto harness = offline();
        harness->show();
        const QString path = m_folder.filePath(QStringLiteral("summary.md"));
        harness->panels->saveAnswer = path;
        harness->find<QAction>(QStringLiteral("exportMarkdownAction"))->trigger();
        // The suggested name is recorded even though the test answers with another one. The list
        // grows with every panel, and the counts below use that.
        QTRY_COMPARE(harness->panels->suggestedNames,
                     QStringList{QStringLiteral("nvda-bull-call-spread-2026-11.md")});
        QTRY_COMPARE(harness->banner()->text(), QStringLiteral("Exported summary.md"));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The file is compared byte for byte with the rendering of the bundled record, so nothing
        // may be added or lost on the way to disk.
        QCOMPARE(written.readAll(),
                 PositionRecordRendering::offlineMarkdown(exhibits()[0].exportRecord).toUtf8());
        QCOMPARE(harness->banner()->text(), QStringLiteral("Exported summary.md"));

        // A write that fails is told; a file in a folder that does not exist cannot be written.
        harness->panels->saveAnswer = m_folder.filePath(QStringLiteral("no/such/folder/x.csv"));
        harness->find<QAction>(QStringLiteral("exportCSVAction"))->trigger();
        QTRY_VERIFY(harness->viewModel->errorMessage().has_value());
        // The start of the sentence alone is compared, since the reason after it comes from the
        // system.
        QVERIFY(harness->banner()->text().startsWith(
            QStringLiteral("\"x.csv\" could not be written: ")));
        // The next export that is written takes that failure away.
        harness->panels->saveAnswer = m_folder.filePath(QStringLiteral("history.csv"));
        harness->find<QAction>(QStringLiteral("exportCSVAction"))->trigger();
        QTRY_COMPARE(harness->banner()->text(), QStringLiteral("Exported history.csv"));
        QCOMPARE(harness->viewModel->errorMessage(), std::nullopt);

        // A cancelled panel changes nothing.
        harness->viewModel->setErrorMessage(std::nullopt);
        harness->viewModel->setStatusBanner(std::nullopt);
        harness->panels->saveAnswer = std::nullopt;
        harness->find<QAction>(QStringLiteral("exportJSONAction"))->trigger();
        // The fourth panel in this test, after summary.md, x.csv and history.csv. Awaiting it
        // makes sure that the cancelled export has got as far as its panel before the banner is
        // looked at.
        QTRY_COMPARE(harness->panels->suggestedNames.size(), 4);
        QVERIFY(!harness->banner()->isVisible());

        // An export that fails opens no panel.
        harness->viewModel->setRequest(PositionWorkspaceViewModel::builtInManualRequest());
        // The built-in request is not a preset, so offline there is no record to export. The
        // failure comes before the panel, and the count of suggested names stays at 4.
        harness->find<QAction>(QStringLiteral("exportJSONAction"))->trigger();
        QTRY_VERIFY(harness->viewModel->errorMessage().has_value());
        // Offline, no server answered: the banner gives the reason, not a status.
        QCOMPARE(harness->banner()->text(),
                 QStringLiteral("Could not export research record: Live backend connection "
                                "required to export custom modified positions."));
        QCOMPARE(harness->panels->suggestedNames.size(), 4);
    }

    // A live export the service refuses with a proxy's page: the banner says the export failed
    // and the status's phrase, and keeps the page behind "Show Details", never markup in the
    // sentence. The figures were not touched: their badge stays as it was.
    void aFailedLiveExportKeepsItsBodyAsDetails()
    {
        auto harness = live();
        harness->show();
        m_service.routeHandler("POST", root + QStringLiteral("attribute"),
                               PositionEchoingReplies::attributing(exhibits()[1].report));
        routeScenarios();
        harness->selectTab(LabTab::controls);
        click(harness->find(QStringLiteral("recomputeButton")));
        QTRY_VERIFY(!harness->viewModel->isLoading());
        // The later part depends on this: an export is sent to the service while the connection is
        // live, and offline the refusal would come from the console itself.
        QVERIFY(harness->viewModel->connectionMode().isLive());

        auto* source =
            harness->find<PositionEndpointButton>(QStringLiteral("positionEndpointButton"));
        QCOMPARE(source->label(), QStringLiteral("Live Service \u00b7 127.0.0.1"));

        // The page holds the status's phrase inside markup. The banner's sentence has to carry the
        // phrase alone, while the details must equal the page to the last character.
        const QByteArray page = "<html><body><h1>500 Internal Server Error</h1></body></html>";
        m_service.route("POST", root + QStringLiteral("export"),
                        Reply::text(500, page, "text/html"));
        harness->find<QAction>(QStringLiteral("exportJSONAction"))->trigger();
        QTRY_VERIFY(harness->viewModel->errorMessage().has_value());
        QCOMPARE(harness->banner()->text(),
                 QStringLiteral("Could not export research record: Server returned HTTP 500: "
                                "Internal Server Error"));
        QCOMPARE(harness->banner()->details(), QString::fromUtf8(page));
        QVERIFY(harness->panels->suggestedNames.isEmpty()); // no panel for a failed export
        // Label and tone are read a second time, after the failed export. Since it computed
        // nothing, the figures on screen are as live as before.
        QCOMPARE(source->label(), QStringLiteral("Live Service \u00b7 127.0.0.1"));
        QCOMPARE(source->status().tone, PositionSourceStatus::Tone::live);
    }

    void theErrorBannerWinsOverTheStatus()
    {
        auto harness = offline();
        harness->show();
        PositionWorkspaceViewModel& model = *harness->viewModel;
        // The status is set first and the error second, and both are held together. Dismissing the
        // error must bring back the status and not an empty banner.
        model.setStatusBanner(QStringLiteral("status"));
        model.setErrorMessage(QStringLiteral("error"));
        ConsoleBannerBar* banner = harness->banner();
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->text(), QStringLiteral("error"));
        QCOMPARE(banner->symbolName(), QStringLiteral("exclamationmark.triangle.fill"));
        // The banner's button belongs to whatever message is shown, so the first click clears the
        // error and the second one the status. With neither left, the banner hides.
        click(banner->findChild<QAbstractButton*>());
        QVERIFY(!model.errorMessage());
        QCOMPARE(banner->text(), QStringLiteral("status"));
        click(banner->findChild<QAbstractButton*>());
        QVERIFY(!model.statusBanner());
        QVERIFY(!banner->isVisible());
    }

    void headerBadgeConnectionAndBusyIndicator()
    {
        auto harness = live();
        harness->show();
        auto* badge = harness->find<ConsoleBadge>(QStringLiteral("mendroAttributionBadge"));
        // The first exhibit has no such badge, so it starts hidden. Selecting the second one shows
        // it without waiting, as the bundled figures are at hand.
        QVERIFY(!badge->isVisible());
        harness->viewModel->selectPreset(exhibits()[1].presetId);
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->text(), QStringLiteral("Mendro \u00b7 Student-t GARCH"));

        auto* endpoint =
            harness->find<PositionEndpointButton>(QStringLiteral("positionEndpointButton"));
        QCOMPARE(endpoint->label(), QStringLiteral("Bundled Preset \u00b7 127.0.0.1"));

        // Busy while the evaluation waits for its reply.
        Reply slow = Reply::json(404, QJsonObject());
        // The delay keeps the request open long enough for the indicator to be seen. The 404 is
        // enough here, as the reply's content does not matter to this check.
        slow.delay = std::chrono::milliseconds(300);
        m_service.route("POST", root + QStringLiteral("attribute"), slow);
        auto* busy = harness->find<QProgressBar>(QStringLiteral("positionBusyIndicator"));
        QVERIFY(!busy->isVisible());
        harness->viewModel->evaluatePosition();
        // Checked without waiting: the indicator has to show as soon as the evaluation starts and
        // not when the first bytes arrive. It goes away with the reply, even with a failed one.
        QVERIFY(busy->isVisible());
        QTRY_VERIFY(!busy->isVisible());

        // The endpoint sheet opens on the endpoint text and hands the typed text on.
        click(endpoint);
        auto* sheet = harness->sheet<EndpointConfigSheet>();
        QVERIFY(sheet);
        auto* url = sheet->findChild<QLineEdit*>(QStringLiteral("endpointURLField"));
        QCOMPARE(url->text(), m_service.baseUrl());
        // The example address in the help wraps as one word, never after its "//".
        auto* help = sheet->findChild<ConsoleTextLabel*>(QStringLiteral("endpointHelp"));
        QVERIFY(help);
        // A word that must not be broken sets the least width of a wrapped label. If the address
        // could be split, the label's minimum width would be smaller than the address with its
        // full stop.
        QVERIFY(help->minimumSizeHint().width() >=
                QFontMetricsF(help->font())
                    .horizontalAdvance(QStringLiteral("http://127.0.0.1:8000.")));
        // The blanks around the address imitate a careless paste. The host is one that the policy
        // refuses, so the text must have been handed on for the error to appear.
        type(url, QStringLiteral(" https://research.example.org "));
        click(sheet->findChild<QWidget*>(QStringLiteral("confirmEndpointButton")));
        QTRY_VERIFY(harness->viewModel->errorMessage().has_value());
        QVERIFY(harness->banner()->text().startsWith(
            QStringLiteral("Endpoint blocked by Yarvo security policy: ")));
    }

    // The source badge says what the figures are and turns to the error tone once the service
    // failed (it stayed green after a 404).
    void theSourceBadgeTellsWhereTheFiguresComeFrom()
    {
        auto harness = live();
        harness->show();
        auto* source =
            harness->find<PositionEndpointButton>(QStringLiteral("positionEndpointButton"));
        // At launch the figures come from the bundle, although a service is set. The tone says
        // where the figures come from, not whether a server is there.
        QCOMPARE(source->status().tone, PositionSourceStatus::Tone::replayed);
        QVERIFY(shownToolTip(*source).contains(QStringLiteral("bundled with the console")));
        QVERIFY(shownToolTip(*source).endsWith(
            QStringLiteral("Configure first-party or local research backend URL")));

        m_service.route("POST", root + QStringLiteral("attribute"),
                        Reply::json(404, QJsonObject{{QStringLiteral("error"),
                                                      QStringLiteral("unknown route")}}));
        click(harness->find(QStringLiteral("positionEndpointButton"))); // opens the sheet
        // Looking at the endpoint and cancelling must leave the source as it was. The failure that
        // follows is then due to the recompute alone.
        harness->sheet<EndpointConfigSheet>()->reject();
        harness->selectTab(LabTab::controls);
        click(harness->find(QStringLiteral("recomputeButton")));
        // The bundled figures stay on screen after the failure, so the label still names them and
        // adds the service error. The tool tip carries the server's own words.
        QTRY_COMPARE(source->status().tone, PositionSourceStatus::Tone::failed);
        QCOMPARE(source->label(), QStringLiteral("Bundled Preset \u00b7 Service Error"));
        QVERIFY(shownToolTip(*source).contains(
            QStringLiteral("Server returned HTTP 404: unknown route")));

        // Takes the place of the 404 on the same path. A later success has to clear the failed
        // tone, so the badge reflects the latest answer and not the worst one.
        m_service.routeHandler("POST", root + QStringLiteral("attribute"),
                               PositionEchoingReplies::attributing(exhibits()[1].report));
        routeScenarios();
        click(harness->find(QStringLiteral("recomputeButton")));
        QTRY_COMPARE(source->status().tone, PositionSourceStatus::Tone::live);
        QCOMPARE(source->label(), QStringLiteral("Live Service \u00b7 127.0.0.1"));
    }

    // After an import that could not be computed, every tab says the figures are another
    // position's, until a report of this one arrives; the error banner can go, this cannot.
    void figuresOfAnotherRequestAreMarkedOnEveryTab()
    {
        auto harness = offline();
        harness->show();
        auto* stale = harness->find<ConsoleBannerBar>(QStringLiteral("positionStaleReportBanner"));
        QVERIFY(stale && !stale->isVisible());
        const QString path = m_folder.filePath(QStringLiteral("request.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file holds a bare request and not an export record, so it brings no figures with it.
        // Offline none can be computed, and those on screen are still the preset's.
        file.write(
            AttributionDateCodec::encodePretty(PositionWorkspaceViewModel::builtInManualRequest()));
        file.close();
        harness->selectTab(LabTab::controls);
        harness->panels->openAnswer = path;
        click(harness->find(QStringLiteral("importJSONButton")));
        QTRY_VERIFY(stale->isVisible());
        QVERIFY(stale->text().contains(QStringLiteral("not to Manual Call Position (NVDA)")));
        QVERIFY(!stale->hasDismissAction());
        // Removes the error banner so that the stale banner stands alone while the tabs are
        // visited. It has no dismiss button of its own.
        click(harness->banner()->findChild<QAbstractButton*>()); // dismiss the error
        for (LabTab tab : PositionAttributionWorkspaceView::allTabs()) {
            harness->selectTab(tab);
            QVERIFY2(stale->isVisible(),
                     qPrintable(PositionAttributionWorkspaceView::tabTitle(tab)));
        }
        // A preset brings a request and the matching report together, which ends the mismatch and
        // takes the banner away at once.
        harness->viewModel->selectPreset(exhibits()[0].presetId);
        QVERIFY(!stale->isVisible());
    }

    // Each tab opens at its top, whatever the previous tab was scrolled to.
    void eachTabOpensAtItsTop()
    {
        auto harness = offline();
        PositionAttributionWorkspaceView& screen = harness->show();
        // A height of 600 is less than the stage needs. The check of the bar's maximum below makes
        // sure that there is something to scroll, since a bar fixed at 0 would pass every later
        // check.
        screen.resize(1020, 600);
        settle();
        auto* area = harness->find<QScrollArea>(QStringLiteral("positionScrollArea"));
        QScrollBar* bar = area->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QTest::keyClick(bar, Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        harness->selectTab(LabTab::diagnostics);
        QCOMPARE(bar->value(), 0);
        // Scrolls again in the second tab, so that the way back is tested too. The first tab must
        // not return to the end where it was left.
        QTest::keyClick(bar, Qt::Key_PageDown);
        QVERIFY(bar->value() > 0);
        harness->selectTab(LabTab::attribution);
        QCOMPARE(bar->value(), 0);
    }

    // The Mendro badge used to push the header onto two rows; its text now elides, with the whole
    // text in its tool tip, while one row can hold it. The source never elides: it says which
    // presets are shown.
    void theHeaderElidesInsteadOfWrapping()
    {
        auto harness = live();
        PositionAttributionWorkspaceView& screen = harness->show();
        screen.resize(1182, 820); // the stage of a window at its default size
        settle();
        auto* header = harness->find(QStringLiteral("positionHeaderBar"));
        // Measured while the badge is hidden, which gives the height of a header with a single
        // row. It is the yardstick for the checks after the badge has appeared.
        const int oneRow = header->height();
        harness->viewModel->selectPreset(exhibits()[1].presetId);
        settle();
        // Applies any layout still pending, so the geometries read below belong to the header with
        // the badge in it.
        screen.layout()->activate();
        auto* badge = harness->find<ConsoleBadge>(QStringLiteral("mendroAttributionBadge"));
        auto* source =
            harness->find<PositionEndpointButton>(QStringLiteral("positionEndpointButton"));
        QVERIFY(badge->isVisible());
        QCOMPARE(header->height(), oneRow);
        // The height alone could miss an item that slipped out of line. Comparing the vertical
        // centres with that of the tabs proves that badge, source and export menu stand in the
        // same row.
        const int tabsRow =
            harness->find(QStringLiteral("positionTabStrip"))->geometry().center().y();
        for (QWidget* item : {static_cast<QWidget*>(badge), static_cast<QWidget*>(source),
                              harness->find(QStringLiteral("exportResearchMenu"))})
            QCOMPARE(item->geometry().center().y(), tabsRow);
        // Makes sure that the width is really too small for everything. If the badge had its full
        // width here, the test would not show which item gives way.
        QVERIFY2(badge->width() < badge->sizeHint().width(),
                 "the Mendro badge had to elide at this width");
        QCOMPARE(source->width(), source->sizeHint().width());
        QCOMPARE(shownToolTip(*badge), QStringLiteral("Mendro \u00b7 Student-t GARCH"));
        QVERIFY(shownToolTip(*source).startsWith(source->label()));
        // The badge elides before a request on its way goes unseen.
        auto* busy = harness->find<QProgressBar>(QStringLiteral("positionBusyIndicator"));
        // The busy indicator keeps at least 24 pixels, so the shortage of room is taken from the
        // badge.
        QVERIFY2(busy->width() >= 24, qPrintable(QString::number(busy->width())));
        QCOMPARE(header->height(), oneRow);
    }

    void attributionStagePickersAndMissingHistory()
    {
        auto harness = offline();
        harness->show();
        auto* scope = harness->find<QComboBox>(QStringLiteral("attributionScopePicker"));
        QVERIFY(scope);
        QCOMPARE(scope->itemText(1), QStringLiteral("Step 1: t0 \u2192 t1"));
        QVERIFY(harness->find(QStringLiteral("attributionLegPicker")));
        scope->setFocus();
        // Two steps down from the first entry, which is the whole path, lead to the entry with
        // index 2. The view model takes the same number as its selected step.
        QTest::keyClick(scope, Qt::Key_Down);
        QTest::keyClick(scope, Qt::Key_Down);
        settle();
        QCOMPARE(harness->viewModel->selectedStepIndex(), 2);
        // A step other than the whole path hides the leg picker.
        QTRY_VERIFY(harness->find(QStringLiteral("attributionLegPicker")) == nullptr);

        // The third exhibit lacks market data at its first checkpoint. The banner takes the place
        // of the waterfall and the path cards, as there are no figures for them to show.
        harness->viewModel->selectPreset(exhibits()[2].presetId);
        QTRY_VERIFY(harness->find(QStringLiteral("missingHistoricalInputsBanner")) != nullptr);
        QVERIFY(!harness->find(QStringLiteral("waterfallHeaderCard")));
        QVERIFY(!harness->find(QStringLiteral("pathDependenceCard")));
        // The line joins the checkpoint, the names of the missing inputs and the report's own
        // reason, which is taken from the exhibit rather than repeated here.
        QCOMPARE(textOf(harness->find(QStringLiteral("missingHistoricalInputsBanner")),
                        QStringLiteral("missingInputLine")),
                 QStringLiteral("\u2022 t0: missing underlying_price, volatility. ") +
                     exhibits()[2].report.missingHistoricalInputs[0].reason);
        click(harness->find(QStringLiteral("supplyHypotheticalAnchorButton")));
        // The button fills the gap in the request's first checkpoint. What matters here is that a
        // price is present; the figures would still have to be computed.
        QVERIFY(harness->viewModel->request().checkpoints.first().underlyingPrice.has_value());
    }

    void scenariosAndInspectorStages()
    {
        auto harness = offline();
        harness->show();
        harness->selectTab(LabTab::scenarios);
        const ScenarioAnalysisReport& scenario = *exhibits()[0].scenarioReport;
        // The stress cards are named after their scenarios, so a pattern for the start of the name
        // counts them. There must be one for each scenario in the report.
        QCOMPARE(
            harness->screen->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^stress_")))
                .size(),
            scenario.namedScenarios.size());
        const NamedStressOutcome& crash = scenario.namedScenarios[0];
        QCOMPARE(textOf(harness->find(QStringLiteral("stress_") + crash.scenarioId),
                        QStringLiteral("stressTotal")),
                 PositionAttributionCharts::signedDollars(crash.breakdown.totalModeledPnlDollars));
        // Without a scenario report the stage stays and shows a placeholder card, so the tab is
        // never blank.
        harness->viewModel->setScenarioReport(std::nullopt);
        settle();
        QVERIFY(harness->find(QStringLiteral("scenarioPlaceholderCard")));

        harness->selectTab(LabTab::diagnostics);
        // These labels are looked up in the whole screen and not within a card, so their names
        // must be unique in the tab that is open.
        QCOMPARE(textOf(harness->screen.get(), QStringLiteral("modeledPnlValue")),
                 QStringLiteral("+$434.18"));
        QCOMPARE(textOf(harness->screen.get(), QStringLiteral("quoteSourceLine")),
                 QStringLiteral("Quote source: Synthetic exhibit NBBO (synthetic)"));
        QCOMPARE(
            harness->find<ConsolePanelCard>(QStringLiteral("engineWarningsPanel"))->trailingBadge(),
            QStringLiteral("1"));
        QCOMPARE(harness->find(QStringLiteral("bridgePanel"))
                     ->findChildren<ConsoleTextLabel*>(QStringLiteral("bridgeValue"))
                     .size(),
                 7);
        // The exhibit without historical inputs has no modeled result. The bridge goes away
        // altogether, while the modeled value stays in its place and reads Unavailable instead of
        // showing a zero.
        harness->viewModel->selectPreset(exhibits()[2].presetId);
        settle();
        QVERIFY(!harness->find(QStringLiteral("bridgePanel")));
        QCOMPARE(textOf(harness->screen.get(), QStringLiteral("modeledPnlValue")),
                 QStringLiteral("Unavailable"));
    }
};

QTEST_MAIN(tst_PositionAttributionWorkspaceView)
#include "tst_PositionAttributionWorkspaceView.moc"
