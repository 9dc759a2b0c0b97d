#include "Design/ConsoleBadge.h"
#include "Design/ConsoleSegmentedTabButton.h"
#include "PositionAttribution/PositionTestExhibits.h"
#include "PositionAttribution/Views/PositionEditorSheets.h"
#include "PositionAttribution/Views/PositionEndpointButton.h"
#include "support/ConsoleTestWindow.h"
#include "support/FakeResearchService.h"
#include "support/ShownToolTip.h"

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
};

QTEST_MAIN(tst_PositionInTheWindow)
#include "tst_PositionInTheWindow.moc"
