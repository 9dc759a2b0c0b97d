/*
 * Drives the modeler screen's surface tab against a fake research service and checks which cards,
 * charts and labels appear for a given state. A test builds a harness, brings up the surface by
 * opening the tab or by rendering on the service, changes something by click or through the view
 * model, and then looks widgets up by object name. The stage rebuilds later in the event loop, so
 * `settle()` has to run between a change that rebuilds it and the checks. The canned service
 * surface is 3 columns wide and the local one 28, which is how the tests tell whose figures are
 * drawn.
 */
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/Views/ModelerLegTile.h"
#include "DerivativesModeler/Views/NativePayoffChartView.h"
#include "DerivativesModeler/Views/NativeSurface3DView.h"
#include "Design/ConsoleMetricTile.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTextLabel.h"
#include "ModelerScreenHarness.h"

#include <QJsonArray>
#include <QSlider>
#include <functional>

using Reply = FakeResearchService::Reply;
using ModelerScreenInput::click;
using ModelerScreenInput::settle;

namespace {

// Matches the title exactly, case included. An unknown title ends the whole test program through
// `qFatal`, which does not return, so no value is needed after the loop.
const ModelerPreset& presetTitled(const QString& title)
{
    for (const ModelerPreset& preset : ModelerPresets::all())
        if (preset.title == title)
            return preset;
    qFatal("no preset titled %s", qPrintable(title));
}

// The first preset with a long strike of 145, as the service renders it on a 3 x 2 days-axis
// grid.
QJsonObject renderedBullCallSpread()
{
    // The long strike is 145, while a fresh screen starts with 140. Strikes of 145 and 150 in the
    // view model therefore prove that the reply's parameters were taken over.
    const QJsonObject parameters{{QStringLiteral("strategy"), QStringLiteral("bull_call_spread")},
                                 {QStringLiteral("underlying_price"), 142},
                                 {QStringLiteral("dte_days"), 45},
                                 {QStringLiteral("implied_volatility_pct"), 38},
                                 {QStringLiteral("risk_free_rate_pct"), 4.5},
                                 {QStringLiteral("dividend_yield_pct"), 0},
                                 {QStringLiteral("strike_k1"), 145},
                                 {QStringLiteral("strike_k2"), 150}};
    // `z` holds one row per `y` value and one column per `x` value, here 2 rows of 3. A change to
    // either axis needs the same change in `z`.
    const QJsonObject trace{
        {QStringLiteral("type"), QStringLiteral("surface")},
        {QStringLiteral("x"), QJsonArray{130, 142, 155}},
        {QStringLiteral("y"), QJsonArray{0, 45}},
        {QStringLiteral("z"), QJsonArray{QJsonArray{-4, 0, 5}, QJsonArray{-3, 0, 4}}}};
    // The perspective places the surface on the days axis, which decides the perspectives it can
    // serve later. The strategy title becomes the card's title and the narrative its explanation,
    // whose markup must arrive in the label's text unchanged.
    return {{QStringLiteral("scenario"),
             QJsonObject{{QStringLiteral("parameters"), parameters},
                         {QStringLiteral("perspective"), QStringLiteral("time_surface_3d")}}},
            {QStringLiteral("didactic"),
             QJsonObject{{QStringLiteral("strategy_title"), QStringLiteral("Spread Over Time")},
                         {QStringLiteral("narrative"),
                          QStringLiteral("<i>Priced</i> on the service's grid.")}}},
            {QStringLiteral("interactive_plot"),
             QJsonObject{{QStringLiteral("data"), QJsonArray{trace}}}}};
}

// Counts the widgets that become children of one widget.
struct ChildrenAddedCounter : QObject
{
    // The counter filters the events of this one widget, so it has to be given the direct parent
    // of the widgets to count. Grandchildren are not seen.
    explicit ChildrenAddedCounter(QWidget& watched) { watched.installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // The child may still be under construction when this event arrives, so it is only asked
        // whether it is a widget. Layouts and other plain objects are left out.
        if (event->type() == QEvent::ChildAdded &&
            static_cast<QChildEvent*>(event)->child()->isWidgetType())
            ++count;
        // Returning false passes the event on, so that watching does not change how the widget
        // behaves.
        return false;
    }

    // Goes up only. Removed children are not subtracted, so a second rebuild shows even if the
    // number of children ends up the same.
    int count = 0;
};

} // namespace

// Lets a test table carry an action to run as a column value. It has to stand at global scope.
Q_DECLARE_METATYPE(std::function<void(ModelerScreenHarness&)>)

class tst_ModelerSurfaceAndPayoffStage : public ModelerScreenTestCase
{
    Q_OBJECT

private:
    // Selects the tab through the view model and checks that the stage can then be found.
    static void openSurface(ModelerScreenHarness& harness)
    {
        harness.viewModel.setSelectedTab(ModelerWorkspaceTab::surface);
        // A failed check in a helper returns from the helper only. The calling test is marked as
        // failed but may run on.
        QVERIFY(harness.find(QStringLiteral("surfaceAndPayoffStage")));
    }

    // Chooses a perspective the way the user does, through the card's strip.
    static void choosePerspective(ModelerScreenHarness& harness, ModelerPerspective perspective)
    {
        auto* strip =
            harness.find<ConsoleSegmentedTabStrip>(QStringLiteral("modelerPerspectivePicker"));
        QVERIFY(strip);
        // The strip's buttons carry the raw value of their perspective as object name, so the
        // lookup does not depend on the visible caption.
        auto* tab = strip->findChild<QAbstractButton*>(ModelerPerspectives::rawValue(perspective));
        QVERIFY(tab);
        click(*tab);
        // The stage follows the new perspective on a later turn of the event loop. Without this,
        // callers would inspect the previous one.
        settle();
    }

    // Leaves the screen holding the service's output. Tests that call this do not open the surface
    // tab themselves and look up the surface card straight afterwards.
    void renderOnTheService(ModelerScreenHarness& harness)
    {
        // The route must be in place before the click, because the click is what sends the
        // request.
        m_service.route("POST", QStringLiteral("/api/modeler/generate"),
                        Reply::json(renderedBullCallSpread()));
        click(*harness.find<QAbstractButton>(QStringLiteral("renderServerSurfaceButton")));
        // Keeps the event loop turning until the reply has been handled. The check after it tells
        // a stored result from a request that merely ended.
        QTRY_VERIFY(!harness.viewModel.isLoading());
        QVERIFY(harness.viewModel.authoritativeOutput());
    }

private slots:
    void cardsShownForEachPerspective_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("perspective");
        QTest::addColumn<bool>("surface3D");
        QTest::addColumn<bool>("payoffCurvesCard");
        QTest::addColumn<int>("legTiles"); // -1: no leg card
        QTest::addColumn<QString>("badge");

        // Turns plain literals into the column types. The perspective travels as an int and is
        // cast back where it is used.
        const auto row = [](const char* name, const char* preset, ModelerPerspective perspective,
                            bool surface3D, bool payoffCurvesCard, int legTiles,
                            const char* badge) {
            QTest::newRow(name) << QString::fromUtf8(preset) << int(perspective) << surface3D
                                << payoffCurvesCard << legTiles << QString::fromUtf8(badge);
        };
        using P = ModelerPerspective;
        // In every row the payoff curves card accompanies a 3D surface and is hidden for 2D
        // Payoff, where the main card already shows the payoff chart.
        row("spread in time", "Bull call spread", P::time, true, true, 2, "3D Time");
        row("spread in payoff", "Bull call spread", P::payoff, false, false, 2, "2D Payoff");
        // A strategy with a single option leg gets no leg card in the time, volatility and payoff
        // rows, whereas the spread and the condor show theirs in each row they have.
        row("long call in time", "Long call", P::time, true, true, -1, "3D Time");
        row("long call in volatility", "Long call", P::volatility, true, true, -1, "3D Volatility");
        row("long call in payoff", "Long call", P::payoff, false, false, -1, "2D Payoff");
        // The structure perspective brings up the leg card even for one leg, hence 1 here and -1
        // in the other long call rows.
        row("long call in structure", "Long call", P::structure, true, true, 1, "3D Structure");
        row("covered call in time", "Covered call", P::time, true, true, -1, "3D Time");
        row("cash-secured put in structure", "Cash-secured put", P::structure, true, true, 1,
            "3D Structure");
        row("iron condor in volatility", "Iron condor", P::volatility, true, true, 4,
            "3D Volatility");
        row("iron condor in payoff", "Iron condor", P::payoff, false, false, 4, "2D Payoff");
    }

    void cardsShownForEachPerspective()
    {
        QFETCH(QString, preset);
        QFETCH(int, perspective);
        QFETCH(bool, surface3D);
        QFETCH(bool, payoffCurvesCard);
        QFETCH(int, legTiles);
        QFETCH(QString, badge);

        ModelerScreenHarness harness(m_service);
        harness.viewModel.applyPreset(presetTitled(preset));
        openSurface(harness);
        // Comes after the preset, because a preset sets a perspective of its own: the iron condor,
        // for example, loads as 3D Structure.
        choosePerspective(harness, ModelerPerspective(perspective));
        QCOMPARE(int(harness.viewModel.perspective()), perspective);

        auto* card = harness.find<ConsolePanelCard>(QStringLiteral("surfaceCard"));
        QVERIFY(card);
        QCOMPARE(card->trailingBadge(), badge);
        // The card must hold exactly one of the two views. The search stays inside this card,
        // since the separate payoff curves card has a payoff chart of its own.
        QCOMPARE(card->findChild<NativeSurface3DView*>() != nullptr, surface3D);
        QCOMPARE(card->findChild<NativePayoffChartView*>() != nullptr, !surface3D);
        // The card is hidden and not removed, so the lookup has to find it in either state.
        QCOMPARE(harness.find(QStringLiteral("payoffCurvesCard"))->isVisible(), payoffCurvesCard);
        auto* legCard = harness.find<ConsolePanelCard>(QStringLiteral("legDecompositionCard"));
        QCOMPARE(legCard->isVisible(), legTiles >= 0);
        if (legTiles < 0)
            return;
        // The wording has no singular form: one tile gives "1 Component Legs".
        QCOMPARE(legCard->eyebrow(), QStringLiteral("%1 Component Legs").arg(legTiles));
        const QList<ModelerLegTile*> tiles = legCard->findChildren<ModelerLegTile*>();
        QCOMPARE(tiles.size(), legTiles);
        const QList<ModelerLeg> legs = harness.viewModel.inputs().legs();
        // Each tile is named after its leg's id. Together with the count above, this shows that
        // every leg has its own tile.
        for (int index = 0; index < legTiles; ++index)
            QVERIFY2(legCard->findChild<ModelerLegTile*>(legs.at(index).id()),
                     qPrintable(legs.at(index).id()));
    }

    // The strip writes the perspective and nothing else.
    void perspectiveStripWritesOnlyThePerspective()
    {
        ModelerScreenHarness harness(m_service);
        openSurface(harness);
        // A copy taken before the click, so that the later comparison covers the whole scenario
        // and not just chosen fields.
        const ModelerInputs before = harness.viewModel.inputs();
        choosePerspective(harness, ModelerPerspective::volatility);
        QCOMPARE(harness.viewModel.perspective(), ModelerPerspective::volatility);
        QCOMPARE(harness.viewModel.inputs(), before);
        // A new screen starts on the first preset. Changing the perspective is not an edit of the
        // scenario, so the preset has to stay selected.
        QCOMPARE(harness.viewModel.selectedPresetTitle(), ModelerPresets::all().first().title);
        QCOMPARE(harness.viewModel.statusBanner(), std::nullopt);
    }

    void localSurfaceCard()
    {
        ModelerScreenHarness harness(m_service);
        openSurface(harness);
        auto* card = harness.find<ConsolePanelCard>(QStringLiteral("surfaceCard"));
        QCOMPARE(card->title(), QStringLiteral("Bull Call Spread \u00b7 Interactive Surface"));
        QCOMPARE(card->eyebrow(), QStringLiteral("Local Deterministic BSM Surface"));
        // The explanation shows the service's narrative, and nothing has been rendered on the
        // service here.
        QVERIFY(!harness.find(QStringLiteral("surfaceExplanation"))->isVisible());
        auto* view = card->findChild<NativeSurface3DView*>();
        QCOMPARE(view->grid(), harness.viewModel.activeSurfaceGrid());
        // The local grid has 28 spots by 20 rows. Other tests use the 28 to recognise local
        // figures.
        QCOMPARE(view->grid().xs.size(), 28);
        QCOMPARE(view->grid().ys.size(), 20);
        QCOMPARE(view->canvasMinHeight(), 340.0);
        QCOMPARE(view->canvasMaxHeight(), 440.0);
        QCOMPARE(view->spot(), 142.0);
        QCOMPARE(view->strikes(), (QList<double>{140, 150}));
    }

    // After a render the card speaks for the service while the service's surface is drawn. An
    // edit of A, or a perspective off the service's axis, draws local figures, and the card says
    // so: the service's title, eyebrow and explanation would pass local figures off as
    // verified. The service's surface comes back, labelled, with a perspective on its axis.
    void serverLabelsOnlyOverTheServersSurface_data()
    {
        // The action runs after a successful render. The other two columns say whether the
        // service's surface is still drawn and what the entry tile then reads.
        QTest::addColumn<std::function<void(ModelerScreenHarness&)>>("then");
        QTest::addColumn<bool>("serverSurface");
        QTest::addColumn<QString>("entry");
        using Then = std::function<void(ModelerScreenHarness&)>;

        // The strike field is reached on the scenario tab, so the action goes there and back.
        // Strike fields count from 0, which makes `strikeField1` the second strike, and widening
        // 145/150 to 145/155 raises the entry from $1.88 to $3.32.
        QTest::newRow("the short strike typed as 155") << Then([](ModelerScreenHarness& harness) {
            harness.viewModel.setSelectedTab(ModelerWorkspaceTab::scenario);
            ModelerScreenInput::type(*harness.find<QLineEdit>(QStringLiteral("strikeField1")),
                                     QStringLiteral("155"));
            harness.viewModel.setSelectedTab(ModelerWorkspaceTab::surface);
        }) << false << QStringLiteral("$3.32");
        QTest::newRow("the spot typed")
            << Then([](ModelerScreenHarness& harness) { harness.viewModel.editUnderlying(150); })
            << false << QStringLiteral("$2.69");
        // `choosePerspective` is static, so the lambda can call it without capturing the test
        // object. A perspective does not touch the scenario, so the entry stays at $1.88.
        QTest::newRow("3D Volatility chosen") << Then([](ModelerScreenHarness& harness) {
            choosePerspective(harness, ModelerPerspective::volatility);
        }) << false << QStringLiteral("$1.88");
        QTest::newRow("2D Payoff chosen") << Then([](ModelerScreenHarness& harness) {
            choosePerspective(harness, ModelerPerspective::payoff);
        }) << false << QStringLiteral("$1.88");
        QTest::newRow("3D Structure chosen, on the service's days axis")
            << Then([](ModelerScreenHarness& harness) {
                   choosePerspective(harness, ModelerPerspective::structure);
               })
            << true << QStringLiteral("$1.88");
        // The service's output is kept while volatility is shown, so returning to the days axis
        // draws it again without a second request from the test.
        QTest::newRow("3D Volatility, then back to 3D Time")
            << Then([](ModelerScreenHarness& harness) {
                   choosePerspective(harness, ModelerPerspective::volatility);
                   choosePerspective(harness, ModelerPerspective::time);
               })
            << true << QStringLiteral("$1.88");
    }

    void serverLabelsOnlyOverTheServersSurface()
    {
        QFETCH(std::function<void(ModelerScreenHarness&)>, then);
        QFETCH(bool, serverSurface);
        QFETCH(QString, entry);
        ModelerScreenHarness harness(m_service);
        renderOnTheService(harness);
        // These strikes come from the reply. Everything up to the row's action sets the common
        // starting point: service title, eyebrow, explanation and grid.
        QCOMPARE(harness.viewModel.inputs().strikes, (QList<double>{145, 150}));
        auto* card = harness.find<ConsolePanelCard>(QStringLiteral("surfaceCard"));
        auto* explanation = harness.find<ConsoleTextLabel>(QStringLiteral("surfaceExplanation"));
        QVERIFY(card && explanation);
        QCOMPARE(card->title(), QStringLiteral("Spread Over Time"));
        QCOMPARE(card->eyebrow(), QStringLiteral("Server-Verified Interactive 3D Surface"));
        // The stage rebuilds once per event-loop turn, which may come after the busy flag fell.
        QTRY_VERIFY(explanation->isVisible());
        QCOMPARE(explanation->text(), QStringLiteral("<i>Priced</i> on the service's grid."));
        auto* view = card->findChild<NativeSurface3DView*>();
        // Three columns show that the view draws the reply, and not the local grid under the
        // service's labels.
        QCOMPARE(view->grid().xs, (QList<double>{130, 142, 155}));

        then(harness);
        settle();
        // Looked up again because the action may have rebuilt the stage or changed tabs, so
        // pointers from before it are not relied on.
        card = harness.find<ConsolePanelCard>(QStringLiteral("surfaceCard"));
        explanation = harness.find<ConsoleTextLabel>(QStringLiteral("surfaceExplanation"));
        QVERIFY(card && explanation);
        QCOMPARE(harness.find<ConsoleMetricTile>(QStringLiteral("modelerEntryTile"))->value(),
                 entry);
        QVERIFY(harness.viewModel.authoritativeOutput()); // kept, whatever is drawn
        if (serverSurface) {
            QCOMPARE(card->title(), QStringLiteral("Spread Over Time"));
            QCOMPARE(card->eyebrow(), QStringLiteral("Server-Verified Interactive 3D Surface"));
            QVERIFY(explanation->isVisible());
            QCOMPARE(card->findChild<NativeSurface3DView*>()->grid().xs,
                     (QList<double>{130, 142, 155}));
            return;
        }
        QCOMPARE(card->title(), QStringLiteral("Bull Call Spread \u00b7 Interactive Surface"));
        QCOMPARE(card->eyebrow(), QStringLiteral("Local Deterministic BSM Surface"));
        QVERIFY(!explanation->isVisible());
        // Every local row but one ends on a 3D view, which must draw the local grid. 2D Payoff has
        // no such view, so the payoff chart is expected in the card instead.
        if (auto* shown = card->findChild<NativeSurface3DView*>()) {
            QCOMPARE(shown->grid().xs.size(), 28);
            QCOMPARE(shown->grid(), harness.viewModel.activeSurfaceGrid());
        } else {
            QVERIFY(card->findChild<NativePayoffChartView*>());
        }
    }

    // A days-axis service surface does not serve the volatility perspective.
    void volatilityPerspectiveShowsAVolatilityGrid()
    {
        ModelerScreenHarness harness(m_service);
        renderOnTheService(harness);
        choosePerspective(harness, ModelerPerspective::volatility);
        auto* view = harness.find<NativeSurface3DView>(QStringLiteral("nativeSurface3DView"));
        QVERIFY(view);
        // The reply's second axis is days, 0 and 45, so a title containing "vol" can only belong
        // to a grid made for this perspective. The case is folded so that capitalisation does not
        // matter.
        QVERIFY2(view->grid().yTitle.toLower().contains(QStringLiteral("vol")),
                 qPrintable(view->grid().yTitle));
        QCOMPARE(view->grid().xs.size(), 28);
        QVERIFY(harness.viewModel.authoritativeOutput());
    }

    // Per contract, both charts and the surface read-out scale by 100; the leg tiles do not.
    void unitReachesTheChartsButNotTheLegs()
    {
        ModelerScreenHarness harness(m_service);
        openSurface(harness);
        auto* view = harness.find<NativeSurface3DView>(QStringLiteral("nativeSurface3DView"));
        auto* curves = harness.find<NativePayoffChartView>(QStringLiteral("payoffCurvesChart"));
        const QList<ModelerLegTile*> tiles = harness.screen().findChildren<ModelerLegTile*>();
        QVERIFY(view && curves);
        QCOMPARE(tiles.size(), 2);
        // Stored as text, because the tiles are searched for again after the unit switch.
        const QString shortLegLine = tiles.at(1)->quantityAndValue();
        QCOMPARE(shortLegLine, QStringLiteral("Qty -1 \u00b7 Theo $4.68 / sh"));
        QCOMPARE(view->unitMultiplier(), 1.0);
        QCOMPARE(curves->unitMultiplier(), 1.0);

        click(*harness.find<QAbstractButton>(QStringLiteral("perContract")));
        settle();
        // Uses the pointers from before the click, so a change of unit has to update the existing
        // views and not replace them.
        QCOMPARE(view->unitMultiplier(), 100.0);
        QCOMPARE(curves->unitMultiplier(), 100.0);
        const QList<ModelerLegTile*> after = harness.screen().findChildren<ModelerLegTile*>();
        QCOMPARE(after.at(1)->quantityAndValue(), shortLegLine);

        // This chart is first looked at after the switch, so it must pick up the current factor
        // when it is shown, not just react to a change.
        choosePerspective(harness, ModelerPerspective::payoff);
        auto* payoff = harness.find<NativePayoffChartView>(QStringLiteral("surfacePayoffChart"));
        QVERIFY(payoff);
        QCOMPARE(payoff->unitMultiplier(), 100.0);
        QCOMPARE(payoff->spot(), 142.0);
        QCOMPARE(payoff->breakevens().size(), 1);
        // 3 × 61 = 183 points, held in one flat list for all horizons.
        QCOMPARE(payoff->curves().points.size(), 3 * 61); // three horizons at 61 spots
    }

    // Loading a preset changes scenario A, the perspective and the selected preset in a row;
    // the stage waits for the last of them and builds its leg tiles once.
    void aBurstOfChangesRebuildsTheStageOnce()
    {
        ModelerScreenHarness harness(m_service);
        openSurface(harness);
        const QList<ModelerLegTile*> tiles = harness.screen().findChildren<ModelerLegTile*>();
        QVERIFY(!tiles.isEmpty());
        // All leg tiles share this parent, and it has to survive the change of preset, or the
        // counter would be watching a widget that is gone.
        QWidget* legArea = tiles.first()->parentWidget();
        ChildrenAddedCounter added(*legArea);

        harness.viewModel.applyPreset(presetTitled(QStringLiteral("Iron condor")));
        // Nothing may be built before the event loop runs. A rebuild inside `applyPreset` would
        // already show here.
        QCOMPARE(added.count, 0);
        settle();

        // Two rebuilds of the condor would read 8, since the counter never goes down.
        QCOMPARE(added.count, 4); // the condor's four legs, each built once
        // The spread's two tiles must be gone as well. Had they stayed, the search would find 6.
        QCOMPARE(harness.screen().findChildren<ModelerLegTile*>().size(), 4);
        auto* card = harness.find<ConsolePanelCard>(QStringLiteral("surfaceCard"));
        QCOMPARE(card->trailingBadge(), QStringLiteral("3D Structure"));
        auto* view = harness.find<NativeSurface3DView>(QStringLiteral("nativeSurface3DView"));
        QCOMPARE(view->grid(), harness.viewModel.activeSurfaceGrid());
    }

    void inspectedCellIsSharedWithTheViewModel()
    {
        ModelerScreenHarness harness(m_service);
        openSurface(harness);
        auto* view = harness.find<NativeSurface3DView>(QStringLiteral("nativeSurface3DView"));
        // The inspected column starts at 14, half of the local grid's 28 columns.
        QCOMPARE(view->inspectCol(), 14);
        harness.viewModel.setInspectCol(5);
        harness.viewModel.setInspectRow(3);
        // Checked without `settle()`: an inspected cell set on the view model reaches the view at
        // once and does not wait for a rebuild.
        QCOMPARE(view->inspectCol(), 5);
        QCOMPARE(view->inspectRow(), 3);

        auto* spotSlider = harness.find<QSlider>(QStringLiteral("surfaceSpotSlider"));
        QVERIFY(spotSlider);
        spotSlider->setFocus();
        // The opposite direction: one step on the slider takes the column from 5 to 6 in the view
        // model. Left on the second slider then takes the row from 3 to 2.
        QTest::keyClick(spotSlider, Qt::Key_Right);
        QCOMPARE(harness.viewModel.inspectCol(), 6);
        auto* rowSlider = harness.find<QSlider>(QStringLiteral("surfaceSecondAxisSlider"));
        QTest::keyClick(rowSlider, Qt::Key_Left);
        QCOMPARE(harness.viewModel.inspectRow(), 2);
    }

    // Leaving for the payoff chart and coming back starts a fresh 3D view (default camera).
    void surfaceViewComesBackAtItsDefaults()
    {
        ModelerScreenHarness harness(m_service);
        openSurface(harness);
        auto* view = harness.find<NativeSurface3DView>(QStringLiteral("nativeSurface3DView"));
        // Kept as a number, because the view it is read from does not outlast the switch to 2D
        // Payoff below.
        const double openingZoom = view->camera().pose().zoom;
        click(*view->findChild<QAbstractButton*>(QStringLiteral("surfaceZoomInButton")));
        QVERIFY(view->camera().pose().zoom > openingZoom);
        // Another 3D perspective keeps the view and its camera.
        choosePerspective(harness, ModelerPerspective::structure);
        // Compares addresses: between two 3D perspectives the widget itself stays, and its zoom
        // with it.
        QCOMPARE(harness.find<NativeSurface3DView>(QStringLiteral("nativeSurface3DView")), view);
        QVERIFY(view->camera().pose().zoom > openingZoom);
        // From here on `view` must not be used, as the payoff chart takes its place in the card.
        choosePerspective(harness, ModelerPerspective::payoff);
        choosePerspective(harness, ModelerPerspective::time);
        auto* fresh = harness.find<NativeSurface3DView>(QStringLiteral("nativeSurface3DView"));
        QVERIFY(fresh);
        // Tests the zoom and not the address, since a new widget may be allocated where the old
        // one was.
        QCOMPARE(fresh->camera().pose().zoom, openingZoom);
        // The inspected column lives in the view model, so unlike the camera it carries over to
        // the new view.
        QCOMPARE(fresh->inspectCol(), harness.viewModel.inspectCol());
    }
};

// Starts a full application object, which these tests need because they create widgets and send
// them clicks and keys.
QTEST_MAIN(tst_ModelerSurfaceAndPayoffStage)
#include "tst_ModelerSurfaceAndPayoffStage.moc"
