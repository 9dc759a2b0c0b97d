/*
 * Checks the modeler's workspace screen through its widgets: a test puts state into the view model
 * or clicks a control, then compares what the banner, tiles, tabs and stage show. Each test builds
 * its own ModelerScreenHarness on the service m_service, so no view model state passes from one
 * data row to the next. Widgets are mostly looked up by object name, which makes those names part
 * of what the tests hold fixed. Layout tests give the screen a size and have its layout applied
 * before they read geometry. The render tests register a reply with the service first, then click
 * and wait for loading to end.
 */
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/Views/ModelerPresetRow.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleMetricTile.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleStyle.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "ModelerScreenHarness.h"
#include "support/RenderedLongCall.h"

#include <QLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace std::chrono_literals;
using Reply = FakeResearchService::Reply;
using ModelerScreenInput::click;

namespace {

using OptionalText = std::optional<QString>;

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name plus
// "_data", calling the test once per row. Renaming one of a pair without the other leaves the
// QFETCH calls without data.
class tst_DerivativesModelerWorkspaceView : public ModelerScreenTestCase
{
    Q_OBJECT

private slots:
    // A row gives the two optional texts, then what the banner must make of them. An optional
    // without a value means no text was set, which differs from an optional holding an empty
    // string.
    void bannerShowsTheErrorBeforeTheStatus_data()
    {
        QTest::addColumn<OptionalText>("error");
        QTest::addColumn<OptionalText>("status");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("crimson");

        const QString warning = QStringLiteral("exclamationmark.triangle.fill");
        const QString info = QStringLiteral("info.circle.fill");
        // The last three columns are placeholders here: with shown false the test returns before
        // it compares symbol, text or tint.
        QTest::newRow("neither") << OptionalText() << OptionalText() << false << QString()
                                 << QString() << false;
        QTest::newRow("status only") << OptionalText() << OptionalText(QStringLiteral("Loaded."))
                                     << true << info << QStringLiteral("Loaded.") << false;
        QTest::newRow("error only") << OptionalText(QStringLiteral("Failed.")) << OptionalText()
                                    << true << warning << QStringLiteral("Failed.") << true;
        QTest::newRow("both: the error wins")
            << OptionalText(QStringLiteral("Failed.")) << OptionalText(QStringLiteral("Loaded."))
            << true << warning << QStringLiteral("Failed.") << true;
        // The optional holds a value, though an empty one, so the banner must decide by presence
        // and not by text length. Testing for an empty string instead would hide it and fail this
        // row.
        QTest::newRow("empty status text still shows")
            << OptionalText() << OptionalText(QString()) << true << info << QString() << false;
        // The expected text still contains its tags, so an error that quotes markup has to come
        // through the banner unaltered.
        QTest::newRow("markup stays text")
            << OptionalText(QStringLiteral("<b>HTTP 500</b>")) << OptionalText() << true << warning
            << QStringLiteral("<b>HTTP 500</b>") << true;
    }

    void bannerShowsTheErrorBeforeTheStatus()
    {
        QFETCH(OptionalText, error);
        QFETCH(OptionalText, status);
        QFETCH(bool, shown);
        QFETCH(QString, symbol);
        QFETCH(QString, text);
        QFETCH(bool, crimson);

        ModelerScreenHarness harness(m_service);
        // The error is set first and the status second. In the row with both, the later status
        // must not displace the error, which shows that the choice rests on rank and not on which
        // text came last.
        harness.viewModel.setErrorBanner(error);
        harness.viewModel.setStatusBanner(status);
        auto* banner = harness.find<ConsoleBannerBar>(QStringLiteral("modelerBanner"));
        QVERIFY(banner);
        // isVisible() is true only if the banner's ancestors are visible too, so this comparison
        // also depends on the harness having shown the screen.
        QCOMPARE(banner->isVisible(), shown);
        if (!shown)
            return;
        QCOMPARE(banner->symbolName(), symbol);
        QCOMPARE(banner->text(), text);
        // Crimson goes with the error and cyan with the status; a wrong choice of source would
        // show here as well as in the symbol.
        QCOMPARE(banner->tint(), crimson ? ConsoleTheme::crimson() : ConsoleTheme::signalCyan());
        QVERIFY(banner->hasDismissAction());
    }

    // Dismissing the error uncovers the status; dismissing that leaves no banner.
    void dismissingClearsOnlyTheShownText()
    {
        ModelerScreenHarness harness(m_service);
        harness.viewModel.setStatusBanner(QStringLiteral("Loaded."));
        harness.viewModel.setErrorBanner(QStringLiteral("Failed."));
        auto* banner = harness.find<ConsoleBannerBar>(QStringLiteral("modelerBanner"));
        QVERIFY(banner);
        // The lookup has no name, so it takes the first button found, direct children before
        // deeper ones. A button that came ahead of the dismiss button in that order would be
        // clicked in its place.
        auto* dismiss = banner->findChild<QAbstractButton*>();
        QVERIFY(dismiss);

        // The first click may clear the error and nothing else: the status must still be in the
        // view model, and the same banner must now show it. The second click then goes to the same
        // button, so the banner has to keep that button alive while its text changes.
        click(*dismiss);
        QCOMPARE(harness.viewModel.errorBanner(), std::nullopt);
        QCOMPARE(harness.viewModel.statusBanner(), QStringLiteral("Loaded."));
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->text(), QStringLiteral("Loaded."));

        click(*dismiss);
        // Both texts are now without a value, the same state as the "neither" row above, so the
        // banner hides.
        QCOMPARE(harness.viewModel.statusBanner(), std::nullopt);
        QVERIFY(!banner->isVisible());
    }

    // The tab column holds the segment's title, which is also the object name of its button and
    // the value the strip reports as its selection. A changed title has to be changed here too.
    void subTabShowsOnlyItsStage_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("selectedTab");
        QTest::addColumn<QString>("stage");

        QTest::newRow("comparison")
            << QStringLiteral("Compare & Greeks") << int(ModelerWorkspaceTab::compare)
            << QStringLiteral("comparisonStage");
        QTest::newRow("surface") << QStringLiteral("3D Surface & Payoff")
                                 << int(ModelerWorkspaceTab::surface)
                                 << QStringLiteral("surfaceAndPayoffStage");
        // The test starts on the surface tab, so this row checks the way back to the scenario
        // stage, not a stage that was there from the start.
        QTest::newRow("scenario again")
            << QStringLiteral("Scenario & Inputs") << int(ModelerWorkspaceTab::scenario)
            << QStringLiteral("scenarioSetupStage");
    }

    void subTabShowsOnlyItsStage()
    {
        QFETCH(QString, tab);
        QFETCH(int, selectedTab);
        QFETCH(QString, stage);

        ModelerScreenHarness harness(m_service);
        // Starting on the surface makes the comparison and scenario rows real switches. The
        // surface row clicks the tab already selected, which must keep its stage and not deselect
        // it.
        harness.viewModel.setSelectedTab(ModelerWorkspaceTab::surface);
        auto* strip = harness.find<ConsoleSegmentedTabStrip>(QStringLiteral("modelerSubTabPicker"));
        QVERIFY(strip);
        auto* button = strip->findChild<QAbstractButton*>(tab);
        QVERIFY2(button, qPrintable(tab));
        click(*button);
        QCOMPARE(int(harness.viewModel.selectedTab()), selectedTab);
        // A widget released with deleteLater() remains in the object tree until its DeferredDelete
        // event is delivered. Delivering those events here keeps a replaced stage from being found
        // by the lookups below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(harness.screen().stage()->objectName(), stage);
        const QStringList stages{QStringLiteral("scenarioSetupStage"),
                                 QStringLiteral("surfaceAndPayoffStage"),
                                 QStringLiteral("comparisonStage")};
        // Exactly one of the three names may be found. For the comparison row that means
        // "comparisonStage" exists and the other two return null, so a stage that was merely
        // hidden would fail.
        for (const QString& other : stages)
            QCOMPARE(harness.find(other) != nullptr, other == stage);
        QCOMPARE(strip->selection(), tab);
    }

    void everyStageFitsTheSmallestWindow_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("scenario") << int(ModelerWorkspaceTab::scenario);
        QTest::newRow("surface") << int(ModelerWorkspaceTab::surface);
        QTest::newRow("comparison") << int(ModelerWorkspaceTab::compare);
    }

    // The smallest window (1020 points of content) leaves the modeler 761 beside the rail:
    // the control bar keeps whole tab titles on two rows, and no stage scrolls sideways.
    void everyStageFitsTheSmallestWindow()
    {
        QFETCH(int, tab);

        ModelerScreenHarness harness(m_service);
        harness.viewModel.setSelectedTab(ModelerWorkspaceTab(tab));
        DerivativesModelerWorkspaceView& screen = harness.screen();
        // The size is set before the layout is activated, because activate() redoes the layout at
        // once for the size the widget has then. Without it the geometry read below could still be
        // that of the earlier size.
        screen.resize(761, 640);
        screen.layout()->activate();

        auto* tabs = harness.find<ConsoleSegmentedTabStrip>(QStringLiteral("modelerSubTabPicker"));
        auto* render = harness.find<QWidget>(QStringLiteral("renderServerSurfaceButton"));
        QVERIFY(tabs);
        QVERIFY(render);
        // Equality is stricter than "wide enough": the strip may be neither squeezed, which would
        // cut titles, nor stretched across the row.
        QCOMPARE(tabs->width(), tabs->sizeHint().width());
        // geometry() is relative to the parent, so the comparison has meaning while both widgets
        // share one. QRect::bottom() is the last row inside the rectangle: a strip at top 10 and
        // 30 high has bottom 39, and a button starting at 40 passes.
        QVERIFY2(render->geometry().top() > tabs->geometry().bottom(),
                 "the render button is not below the tab strip");
        auto* scroller = harness.find<QScrollArea>(QStringLiteral("modelerScrollArea"));
        QVERIFY(scroller);
        const int contentWidth = scroller->widget()->width();
        const int viewportWidth = scroller->viewport()->width();
        // Content wider than its viewport is what makes a scroll area move sideways, so equal
        // widths still pass. The message names the stage and both widths because the three rows
        // share this one check.
        QVERIFY2(contentWidth <= viewportWidth,
                 qPrintable(QStringLiteral("%1 needs %2 points and has %3")
                                .arg(screen.stage()->objectName())
                                .arg(contentWidth)
                                .arg(viewportWidth)));
    }

    void scrollingEndsBelowTheLastCard_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("scenario") << int(ModelerWorkspaceTab::scenario);
        QTest::newRow("surface") << int(ModelerWorkspaceTab::surface);
        QTest::newRow("comparison") << int(ModelerWorkspaceTab::compare);
    }

    // A screen shorter than its stage scrolls as far as the stage and its 22-point inset, not
    // into blank space below.
    void scrollingEndsBelowTheLastCard()
    {
        QFETCH(int, tab);

        ModelerScreenHarness harness(m_service);
        harness.viewModel.setSelectedTab(ModelerWorkspaceTab(tab));
        DerivativesModelerWorkspaceView& screen = harness.screen();
        // The height of 400 is meant to be less than any stage needs. In a viewport taller than
        // the content there would be nothing to scroll, and the content's height would say nothing
        // about blank space.
        screen.resize(1280, 400);
        screen.layout()->activate();

        auto* scroller = harness.find<QScrollArea>(QStringLiteral("modelerScrollArea"));
        QVERIFY(scroller);
        QWidget* stage = screen.stage();
        // The 1 makes up for QRect::bottom(), which is top + height - 1. A stage at top 22 and 900
        // high has bottom 921, so the content must be 921 + 1 + 22 = 944 high; one point more or
        // less fails.
        QCOMPARE(scroller->widget()->height(), stage->geometry().bottom() + 1 + 22);
    }

    void smallestWindowKeepsTilesEvenAndWordsWhole_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("preset");
        // Three presets by three tabs give nine rows, named by preset title and tab. The indices
        // reach 3, so the preset list must keep at least four entries, and reordering it changes
        // which presets are measured.
        for (int preset : {0, 1, 3})
            for (const auto tab : {ModelerWorkspaceTab::scenario, ModelerWorkspaceTab::surface,
                                   ModelerWorkspaceTab::compare})
                QTest::addRow("%s, %s", qPrintable(ModelerPresets::all().at(preset).title),
                              qPrintable(ModelerWorkspaceTabs::rawValue(tab)))
                    << int(tab) << preset;
    }

    // At the smallest window the five ribbon tiles share one height, no card title and no tile
    // detail is narrower than its widest word (so none breaks inside one), and every bordered
    // button keeps 8 points beside its title.
    void smallestWindowKeepsTilesEvenAndWordsWhole()
    {
        QFETCH(int, tab);
        QFETCH(int, preset);
        ModelerScreenHarness harness(m_service);
        harness.viewModel.applyPreset(ModelerPresets::all().at(preset));
        harness.viewModel.setSelectedTab(ModelerWorkspaceTab(tab));
        DerivativesModelerWorkspaceView& screen = harness.screen();
        // A style set on a widget does not reach its children, hence the loop. Children created
        // after it would keep the application's style, so the preset and the tab are set first.
        // setStyle() does not take ownership either: m_style is a member, so it outlives the local
        // harness.
        screen.setStyle(&m_style);
        for (QWidget* child : screen.findChildren<QWidget*>())
            child->setStyle(&m_style);
        screen.resize(761, 640);
        // Sizes are read only after the window is exposed, pending events have been handled and
        // the layout has been applied. Measured earlier, a tile could still have a height from
        // before the resize or the change of style.
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        ModelerScreenInput::settle();
        screen.layout()->activate();

        QList<int> heights;
        for (const char* name : {"modelerEntryTile", "modelerMaxProfitTile", "modelerMaxLossTile",
                                 "modelerBreakevenTile", "modelerNetGreeksTile"})
            heights.append(harness.find<QWidget>(QString::fromLatin1(name))->height());
        // Each height is compared with the first, so the tiles may grow with their text as long as
        // they do so together.
        QVERIFY2(std::all_of(heights.begin(), heights.end(),
                             [&heights](int height) { return height == heights.first(); }),
                 qPrintable(QStringLiteral("tile heights differ")));

        // The search covers the whole screen, and the object names pick out the two kinds of
        // label. Labels that are not visible are passed over, since a layout gives hidden widgets
        // no current size.
        for (auto* label : screen.findChildren<ConsoleTextLabel*>()) {
            const QString name = label->objectName();
            if ((name != u"panelTitle" && name != u"metricDetail") || !label->isVisibleTo(&screen))
                continue;
            QVERIFY2(label->width() >= label->minimumSizeHint().width(),
                     qPrintable(QStringLiteral("\"%1\" is %2 wide, its widest word %3")
                                    .arg(label->text())
                                    .arg(label->width())
                                    .arg(label->minimumSizeHint().width())));
        }

        // Flat buttons have no border to keep clear of, and buttons without text have no title to
        // measure, so both are left out.
        for (auto* button : screen.findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(&screen) || button->isFlat() || button->text().isEmpty())
                continue;
            // The title's width is its text plus, if there is an icon, the icon and a gap of 4.
            // What remains is split between the two sides, less the frame. With a frame of 2, a
            // button 117 wide and a title of 97 leave 20 / 2 - 2 = 8 and pass; at 115 wide it is 9
            // - 2 = 7 and fails.
            const int title = button->fontMetrics().horizontalAdvance(button->text()) +
                              (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
            const int frame = m_style.pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
            QVERIFY2((button->width() - title) / 2 - frame >= 8,
                     qPrintable(QStringLiteral("\"%1\": %2 wide for a title of %3")
                                    .arg(button->text())
                                    .arg(button->width())
                                    .arg(title)));
        }
    }

    // Scrolled to the bottom of one stage, a click on another tab shows that stage from the top.
    void tabSwitchStartsAtTheTop()
    {
        ModelerScreenHarness harness(m_service);
        DerivativesModelerWorkspaceView& screen = harness.screen();
        screen.resize(1280, 500);
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto* scroller = harness.find<QScrollArea>(QStringLiteral("modelerScrollArea"));
        QScrollBar* bar = scroller->verticalScrollBar();
        // The scroll range appears once the layout has run, so the test waits for it. If the
        // maximum were still 0, the bar would stand at 0 from the start and the last check would
        // pass without proving anything.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QTest::mouseClick(harness.find<QAbstractButton>(QStringLiteral("3D Surface & Payoff")),
                          Qt::LeftButton);
        // Handles the events the click left pending, so that the bar is read after the new stage
        // is in place.
        ModelerScreenInput::settle();
        QCOMPARE(harness.viewModel.selectedTab(), ModelerWorkspaceTab::surface);
        QCOMPARE(bar->value(), 0);
    }

    // Each row names two buttons of one tab, so the tab has to be selected before they can be
    // looked up.
    void borderedButtonIsAsTallAsItsProminentNeighbour_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("prominent");
        QTest::addColumn<QString>("bordered");
        QTest::newRow("scenario: inspect and compare")
            << int(ModelerWorkspaceTab::scenario) << QStringLiteral("inspectSurfaceButton")
            << QStringLiteral("compareScenariosButton");
        QTest::newRow("comparison: run and reset")
            << int(ModelerWorkspaceTab::compare) << QStringLiteral("runServerComparisonButton")
            << QStringLiteral("resetScenarioBButton");
    }

    void borderedButtonIsAsTallAsItsProminentNeighbour()
    {
        QFETCH(int, tab);
        QFETCH(QString, prominent);
        QFETCH(QString, bordered);

        ModelerScreenHarness harness(m_service);
        harness.viewModel.setSelectedTab(ModelerWorkspaceTab(tab));
        auto* filled = harness.find<QWidget>(prominent);
        auto* framed = harness.find<QWidget>(bordered);
        QVERIFY(filled);
        QVERIFY(framed);
        // The layout is applied here because nothing else in this test forces it; heights from
        // before that need not be the final ones.
        harness.screen().layout()->activate();
        QCOMPARE(framed->height(), filled->height());
    }

    // A new screen shows what the view model holds: its tab and unit survive the old screen.
    void freshScreenShowsTheViewModelState()
    {
        ModelerScreenHarness harness(m_service);
        // The first screen is requested before the state changes. The new tab and unit therefore
        // reach the second screen through the view model, which rebuildScreen() leaves in place.
        harness.screen();
        harness.viewModel.setSelectedTab(ModelerWorkspaceTab::compare);
        harness.viewModel.setPerContract(true);
        harness.rebuildScreen();
        QCOMPARE(harness.screen().stage()->objectName(), QStringLiteral("comparisonStage"));
        auto* unit = harness.find<ConsoleSegmentedTabStrip>(QStringLiteral("modelerUnitPicker"));
        QVERIFY(unit);
        QCOMPARE(unit->selection(), QStringLiteral("perContract"));
    }

    // The first preset: bull call spread 140/150 at spot 142, 45 days, 38 % volatility, 4.5 %
    // rate. Per-share figures are its Black-Scholes-Merton values (entry 4.26845, delta 0.20382,
    // theta -0.0048856 per day, vega 0.0043665 per point; hand-checked with a closed-form
    // calculator); per-contract figures multiply before rounding (426.84, not 427.00).
    void unitPickerScalesOnlyMoneyAndSensitivities_data()
    {
        // Value and detail are given for both units, so a row also states what must not change.
        // The minus signs are U+2212 and the dots U+00B7; an ASCII hyphen in their place would not
        // match.
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("perShareValue");
        QTest::addColumn<QString>("perShareDetail");
        QTest::addColumn<QString>("perContractValue");
        QTest::addColumn<QString>("perContractDetail");

        QTest::newRow("entry debit scales") << "modelerEntryTile"
                                            << "$4.27"
                                            << "Bull Call Spread \u00b7 45 DTE"
                                            << "$426.84"
                                            << "Bull Call Spread \u00b7 45 DTE";
        // The maximum profit is the distance between the strikes less the entry: 10 - 4.26845 =
        // 5.73155, shown as 5.73. Per contract the unrounded figure is multiplied by 100, which
        // gives 573.16 and not 573.00.
        QTest::newRow("max profit scales") << "modelerMaxProfitTile"
                                           << "+$5.73"
                                           << "At 0 DTE expiration"
                                           << "+$573.16"
                                           << "At 0 DTE expiration";
        // The most this spread can lose is the debit paid, so the digits equal those of the entry
        // row, with a minus sign in front.
        QTest::newRow("max loss scales") << "modelerMaxLossTile"
                                         << "\u2212$4.27"
                                         << "Theoretical bound"
                                         << "\u2212$426.84"
                                         << "Theoretical bound";
        // The breakeven is the lower strike plus the debit, 140 + 4.26845 = 144.27. It is a level
        // of the underlying, and multiplying it by 100 would make no sense, so both units expect
        // the same text.
        QTest::newRow("breakeven and spot are prices") << "modelerBreakevenTile"
                                                       << "$144.27"
                                                       << "Spot $142.00"
                                                       << "$144.27"
                                                       << "Spot $142.00";
        // The Greeks of the table (theta -0.0049 per share per day), in one unit per tile.
        QTest::newRow("net Greeks scale together and name their unit")
            << "modelerNetGreeksTile"
            << "+0.204 / \u22120.0049"
            << "Per share \u00b7 Vega +0.0044 per 1% IV"
            << "+20.38 / \u22120.49"
            << "Per contract \u00b7 Vega +0.44 per 1% IV";
    }

    void unitPickerScalesOnlyMoneyAndSensitivities()
    {
        QFETCH(QString, tile);
        QFETCH(QString, perShareValue);
        QFETCH(QString, perShareDetail);
        QFETCH(QString, perContractValue);
        QFETCH(QString, perContractDetail);

        ModelerScreenHarness harness(m_service);
        auto* metric = harness.find<ConsoleMetricTile>(tile);
        auto* unit = harness.find<ConsoleSegmentedTabStrip>(QStringLiteral("modelerUnitPicker"));
        QVERIFY(metric);
        QVERIFY(unit);
        // Read before any click, so the row also fixes the starting unit as per share.
        QCOMPARE(metric->value(), perShareValue);
        QCOMPARE(metric->detail(), perShareDetail);

        click(*unit->findChild<QAbstractButton*>(QStringLiteral("perContract")));
        QVERIFY(harness.viewModel.perContract());
        QCOMPARE(metric->value(), perContractValue);
        QCOMPARE(metric->detail(), perContractDetail);

        // Going back has to give the first text again. A tile that scaled its own displayed
        // figure, instead of working from the view model's, could fail here through rounding or by
        // scaling twice.
        click(*unit->findChild<QAbstractButton*>(QStringLiteral("perShare")));
        QVERIFY(!harness.viewModel.perContract());
        QCOMPARE(metric->value(), perShareValue);
    }

    // Loading the iron condor preset: a credit of entry, two breakevens, and the row marked.
    void pickingAPresetChangesTheRibbon()
    {
        // The tiles are looked up once and read again after the click, so the ribbon must update
        // them in place; tiles that were replaced would leave these pointers dangling.
        ModelerScreenHarness harness(m_service);
        auto* entry = harness.find<ConsoleMetricTile>(QStringLiteral("modelerEntryTile"));
        auto* breakeven = harness.find<ConsoleMetricTile>(QStringLiteral("modelerBreakevenTile"));
        auto* row = harness.find<ModelerPresetRow>(QStringLiteral("Iron condor"));
        QVERIFY(entry);
        QVERIFY(breakeven);
        QVERIFY(row);
        QCOMPARE(entry->label(), QStringLiteral("Entry Debit"));

        click(*row);
        QCOMPARE(entry->label(), QStringLiteral("Net Credit"));
        // The label carries the direction of the money, so a credit is shown as a plain amount.
        // The character looked for is U+2212, the sign used by the loss tile.
        QVERIFY2(!entry->value().contains(u'\u2212'), qPrintable(entry->value()));
        QCOMPARE(entry->detail(), QStringLiteral("Iron Condor \u00b7 45 DTE"));
        // One separator means two prices, the lower and the upper breakeven of the condor; a
        // spread, with one breakeven, has none.
        QCOMPARE(breakeven->value().count(QStringLiteral(" / ")), 1);
        QCOMPARE(breakeven->detail(), QStringLiteral("Spot $215.00"));
        QVERIFY(row->isSelected());
        QCOMPARE(harness.viewModel.statusBanner(),
                 QStringLiteral("Loaded preset: Iron condor (local BSM active)."));
        QVERIFY(harness.find<ConsoleBannerBar>(QStringLiteral("modelerBanner"))->isVisible());
    }

    // While the render runs the busy indicator shows and the button is disabled; the reply
    // brings the surface stage and the status banner.
    void renderButtonWaitsForTheServiceSurface()
    {
        // The lambda is called on the spot, so the route receives a finished reply. Its delay of
        // 300 ms keeps the request open while the busy state is checked; a reply without it could
        // end the loading before those lines ran.
        m_service.route("POST", QStringLiteral("/api/modeler/generate"), [] {
            Reply reply = Reply::json(renderedLongCall(QStringLiteral("Long Call Study")));
            reply.delay = 300ms;
            return reply;
        }());
        ModelerScreenHarness harness(m_service);
        auto* render = harness.find<QAbstractButton>(QStringLiteral("renderServerSurfaceButton"));
        auto* busy = harness.find<QProgressBar>(QStringLiteral("modelerBusyIndicator"));
        QVERIFY(render);
        QVERIFY(busy);
        QVERIFY(render->isEnabled());
        QVERIFY(!busy->isVisible());

        // The spy must exist before the click, or it would miss the first change. It counts two:
        // loading on at the click, and off when the reply has been handled. Waiting for the second
        // is how the test knows the reply has arrived.
        QSignalSpy loading(&harness.viewModel, &NativeModelerViewModel::isLoadingChanged);
        click(*render);
        QVERIFY(harness.viewModel.isLoading());
        QVERIFY(!render->isEnabled());
        QVERIFY(busy->isVisible());
        click(*render); // a disabled button starts nothing
        QTRY_COMPARE(loading.count(), 2);

        QVERIFY(render->isEnabled());
        QVERIFY(!busy->isVisible());
        // This is the proof for the second click: had the disabled button accepted it, the service
        // would have counted two requests.
        QCOMPARE(m_service.requestCount(QStringLiteral("/api/modeler/generate")), 1);
        QCOMPARE(harness.viewModel.selectedTab(), ModelerWorkspaceTab::surface);
        // The service rendered its own long call for the preset's spread: said figure by figure.
        QCOMPARE(harness.viewModel.statusBanner(),
                 QStringLiteral(
                     "Authoritative server surface rendered: Long Call Study. The service "
                     "rendered strategy Long Call, not the Bull Call Spread asked; strikes $260, "
                     "not the $140 / $150 asked; spot $250, not the $142 asked; volatility 34%, "
                     "not the 38% asked. Scenario B follows it: the same Long Call $260, at B's "
                     "own spot, days, volatility and rate."));
        // The tiles must describe what was rendered, not what was asked: the strategy changes to
        // Long Call, and the profit loses the ceiling that the spread's upper strike gave it.
        auto* entry = harness.find<ConsoleMetricTile>(QStringLiteral("modelerEntryTile"));
        QCOMPARE(entry->detail(), QStringLiteral("Long Call \u00b7 45 DTE"));
        auto* maxProfit = harness.find<ConsoleMetricTile>(QStringLiteral("modelerMaxProfitTile"));
        QCOMPARE(maxProfit->value(), QStringLiteral("Unlimited"));
    }

    void failedRenderShowsTheErrorBanner()
    {
        m_service.route("POST", QStringLiteral("/api/modeler/generate"),
                        Reply::text(502, "<html></html>", "text/html"));
        ModelerScreenHarness harness(m_service);
        // A status is already on show, so the error has to take its place and not merely fill an
        // empty banner.
        harness.viewModel.setStatusBanner(QStringLiteral("Loaded."));
        click(*harness.find<QAbstractButton>(QStringLiteral("renderServerSurfaceButton")));
        // This wait works because the click sets isLoading() before it returns, as the test above
        // checks. If loading began later, the condition would hold at once and the banner would be
        // read too early.
        QTRY_VERIFY(!harness.viewModel.isLoading());
        auto* banner = harness.find<ConsoleBannerBar>(QStringLiteral("modelerBanner"));
        // The message is built from the status code; the body the service sent must not appear in
        // it.
        QCOMPARE(banner->text(), QStringLiteral("Server returned HTTP 502: Bad Gateway"));
        QCOMPARE(banner->tint(), ConsoleTheme::crimson());
        // A successful render moves to the surface tab; a failed one has nothing to show there and
        // leaves the user on the scenario.
        QCOMPARE(harness.viewModel.selectedTab(), ModelerWorkspaceTab::scenario);
        // The page the server sent is behind "Show Details", as in the other laboratories.
        auto* showDetails =
            banner->findChild<QAbstractButton*>(QStringLiteral("bannerDetailsButton"));
        QVERIFY(showDetails && showDetails->isVisible());
        click(*showDetails);
        QCOMPARE(banner->findChild<QPlainTextEdit*>(QStringLiteral("bannerDetails"))->toPlainText(),
                 QStringLiteral("<html></html>"));
        // Dismissed, the error takes its details with it; a status shows none.
        click(*banner->findChild<QAbstractButton*>(QStringLiteral("bannerDismissButton")));
        QCOMPARE(harness.viewModel.errorDetails(), QString());
        // Sets a status so that the banner has a text again whatever the failed render did to the
        // earlier one. Its details must be empty, which shows that the error's page is not carried
        // over.
        harness.viewModel.setStatusBanner(QStringLiteral("Loaded."));
        QCOMPARE(banner->details(), QString());
    }

private:
    // The console's widget style, as ConsoleLook installs it for the application.
    ConsoleStyle m_style;
};

// QTEST_MAIN supplies main() and the application object the widgets need. The .moc include after
// it is required because the Q_OBJECT class is defined in a source file: without it the class's
// meta-object code would not be compiled in and linking would fail.
QTEST_MAIN(tst_DerivativesModelerWorkspaceView)
#include "tst_DerivativesModelerWorkspaceView.moc"
