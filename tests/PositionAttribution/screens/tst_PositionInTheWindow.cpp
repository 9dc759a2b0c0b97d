#include "Design/ConsoleBadge.h"
#include "Design/ConsoleSegmentedTabButton.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "PositionAttribution/PositionAttributionLaboratory.h"
#include "PositionAttribution/PositionTestExhibits.h"
#include "PositionAttribution/PositionWorkspaceViewModel.h"
#include "PositionAttribution/Views/PositionEditorSheets.h"
#include "PositionAttribution/Views/PositionEndpointButton.h"
#include "PositionAttribution/Views/PositionShockSlider.h"
#include "SavedResearch/ResearchArtifactEnvelope.h"
#include "support/ConsoleTestWindow.h"
#include "support/FakeResearchService.h"
#include "support/ScriptedFilePanelPresenter.h"
#include "support/ShownToolTip.h"
#include "support/TestCoroutines.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

// The position laboratory as the user meets it in the console's window, clicked and resized as
// a user does it: the header's source badge after Connect's preset list failed, with the Mendro
// badge of the preset on show beside it.
using Reply = FakeResearchService::Reply;

namespace {

using PositionTestExhibits::exhibits;
using PositionTestExhibits::root;

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void click(QWidget* widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    settle();
}

// Where a widget lies in the header bar.
QRect inHeader(QWidget* widget, QWidget* header)
{
    return QRect(widget->mapTo(header, QPoint(0, 0)), widget->size());
}

} // namespace

class tst_PositionInTheWindow : public QObject
{
    Q_OBJECT

    FakeResearchService m_service;

private slots:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init() { ConsoleTestWindow::resetService(m_service); }

    // "Bundled Preset · Service Error" is what says that the bundled presets are shown: its whole
    // text is on screen at every width from the window's smallest to its default, beside the
    // Mendro badge and the export menu; at the default size the header keeps one row.
    void theSourceBadgeIsWholeAtEveryWidth()
    {
        m_service.route("GET", root + QStringLiteral("presets"),
                        Reply::json(500, QJsonObject{{QStringLiteral("error"),
                                                      QStringLiteral("maintenance")}}));
        ConsoleTestWindow console(m_service);
        console.press(Qt::Key_5);
        settle();
        click(console.find<ConsoleSegmentedTabButton>(QStringLiteral("Presets & Shocks")));
        const PresetExhibit& mendro = exhibits()[1];
        click(console.find(QStringLiteral("preset_") + mendro.presetId));
        click(console.find(QStringLiteral("positionEndpointButton")));
        auto* sheet = console.window.findChild<EndpointConfigSheet*>();
        QVERIFY(sheet);
        click(sheet->findChild<QWidget*>(QStringLiteral("confirmEndpointButton")));
        auto* source =
            console.find<PositionEndpointButton>(QStringLiteral("positionEndpointButton"));
        QTRY_COMPARE(source->label(), QStringLiteral("Bundled Preset \u00b7 Service Error"));
        auto* badge = console.find<ConsoleBadge>(QStringLiteral("mendroAttributionBadge"));
        QCOMPARE(badge->text(), QStringLiteral("Mendro \u00b7 Student-t GARCH"));

        QWidget* header = console.find(QStringLiteral("positionHeaderBar"));
        QWidget* tabs = console.find(QStringLiteral("positionTabStrip"));
        QWidget* exportMenu = console.find(QStringLiteral("exportResearchMenu"));
        const int textWidth = QFontMetrics(source->font()).horizontalAdvance(source->label());
        QList<int> widths;
        for (int width = 1020; width < 1440; width += 20)
            widths.append(width);
        widths.append(1440);
        for (const int width : widths) {
            console.window.resize(width, width == 1020 ? 700 : 920);
            settle();
            const QString at = QStringLiteral("window %1 wide").arg(width);
            QVERIFY2(source->isVisible() && badge->isVisible(), qPrintable(at));
            QVERIFY2(source->width() >= source->sizeHint().width() &&
                         source->sizeHint().width() > textWidth,
                     qPrintable(at + QStringLiteral(": the source has %1 of %2 points")
                                         .arg(source->width())
                                         .arg(source->sizeHint().width())));
            const QRect shown = inHeader(source, header);
            QVERIFY2(header->rect().contains(shown), qPrintable(at));
            for (QWidget* neighbour : {tabs, static_cast<QWidget*>(badge), exportMenu})
                QVERIFY2(!shown.intersects(inHeader(neighbour, header)),
                         qPrintable(at + QStringLiteral(": the source meets ") +
                                    neighbour->objectName()));
            QCOMPARE(shownToolTip(*badge), badge->text());
        }
        // The default window has room for one row, the Mendro badge giving up what it must.
        QCOMPARE(inHeader(source, header).center().y(), inHeader(tabs, header).center().y());
    }

    // After an import and after a restore, every control that shapes the figures, wherever it
    // stands on the screen, shows what the figures on show were computed for: the shock sliders
    // the rest at which a record's (or an exhibit's) scenarios were analysed, the scope and leg
    // pickers the whole path and portfolio the report gives, the engine its request's. The
    // export then writes what the screen shows.
    void everyFigureShapingControlShowsWhatTheFiguresWereComputedFor_data()
    {
        QTest::addColumn<bool>("restore"); // else an import
        QTest::newRow("a record imported") << false;
        QTest::newRow("a snapshot restored") << true;
    }

    void everyFigureShapingControlShowsWhatTheFiguresWereComputedFor()
    {
        QFETCH(bool, restore);
        const PresetExhibit& straddle = exhibits()[3];
        const PositionResearchRecordExport& record = exhibits()[0].exportRecord;
        m_service.route("POST", root + QStringLiteral("replay"),
                        Reply::text(200,
                                    AttributionDateCodec::encodeCompact(ReplayVerificationResponse{
                                        QStringLiteral("1.0"), true, true, record.report}),
                                    "application/json"));
        m_service.route(
            "POST", root + QStringLiteral("export"),
            Reply::text(200, AttributionDateCodec::encodePretty(record), "application/json"));
        QTemporaryDir files;
        auto panels = std::make_shared<ScriptedFilePanelPresenter>();
        panels->saveAnswer = files.filePath(QStringLiteral("record.json"));
        ConsoleTestWindow console(m_service, panels);
        console.press(Qt::Key_5);
        settle();
        PositionWorkspaceViewModel& lab = console.viewModel<PositionAttributionLaboratory>();
        // The straddle studied at its third step, its shocks moved.
        lab.selectPreset(straddle.presetId);
        lab.setSelectedStepIndex(3);
        lab.setSelectedLegId(QStringLiteral("leg_2_put_250"));
        lab.setSpotShockPct(4.5);
        lab.setVolShiftPts(2);
        lab.setElapsedDays(3);
        lab.setRateShiftBps(25);
        if (restore)
            await(console.workspace.restoreArtifact(ResearchArtifactEnvelope::make(
                PositionWorkspaceViewModel::laboratoryId, ConsoleDestination::positionAttribution,
                QStringLiteral("NVDA"), QString(),
                QString::fromUtf8(AttributionDateCodec::encodePretty(record.request)),
                QString::fromUtf8(AttributionDateCodec::encodePretty(record.report)), {})));
        else
            await(lab.importJSONData(AttributionDateCodec::encodePretty(record),
                                     QStringLiteral("record.json")));
        settle();
        QCOMPARE(lab.report(), std::optional(record.report));
        const PositionEvolutionRequest& computedFor = *lab.reportRequest();
        QCOMPARE(computedFor, record.request);

        // Every tab of the screen, every slider and picker on it.
        auto* strip = console.find<ConsoleSegmentedTabStrip>(QStringLiteral("positionTabStrip"));
        QVERIFY(strip);
        int sliders = 0;
        QStringList pickers;
        for (const ConsoleSegmentedTab& tab : strip->tabs()) {
            click(console.find<ConsoleSegmentedTabButton>(tab.id));
            QWidget* screen = console.find(QStringLiteral("positionAttributionWorkspace"));
            for (PositionShockSlider* slider : screen->findChildren<PositionShockSlider*>()) {
                ++sliders;
                QVERIFY2(slider->value() == 0,
                         qPrintable(tab.id + QStringLiteral(": ") + slider->objectName() +
                                    QStringLiteral(" shows ") + slider->valueText()));
            }
            for (QComboBox* picker : screen->findChildren<QComboBox*>()) {
                const QString name = picker->accessibleName();
                const QVariant shown = picker->currentData();
                pickers.append(name);
                if (name == u"Scope")
                    QCOMPARE(shown.toLongLong(), 0); // the whole path, as the report opens
                else if (name == u"Leg")
                    QVERIFY2(!shown.isValid(), qPrintable(picker->currentText()));
                else if (name == u"Engine")
                    QCOMPARE(shown.toInt(), int(computedFor.pricingEngine));
                else
                    QFAIL(qPrintable(QStringLiteral("no expectation for the picker ") + name));
            }
        }
        QCOMPARE(sliders, 4);
        QVERIFY2(pickers.contains(QStringLiteral("Scope")) &&
                     pickers.contains(QStringLiteral("Leg")),
                 qPrintable(pickers.join(u", ")));

        // The export sends the shocks the sliders show.
        console.find<QAction>(QStringLiteral("exportJSONAction"))->trigger();
        QTRY_COMPARE(panels->suggestedNames.size(), 1);
        const QJsonObject sent = m_service.requests(root + QStringLiteral("export"))
                                     .last()
                                     .jsonBody()
                                     .value(QStringLiteral("scenario_request"))
                                     .toObject();
        for (const char* shock :
             {"spot_shock_pct", "vol_shift_pts", "elapsed_days", "rate_shift_bps"})
            QVERIFY2(sent.value(QLatin1String(shock)) == QJsonValue(0), shock);
    }
};

QTEST_MAIN(tst_PositionInTheWindow)
#include "tst_PositionInTheWindow.moc"
