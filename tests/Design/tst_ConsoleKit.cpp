/*
 * Runs Qt Test functions over the Design widgets: tabs, banners and their tray, cards, tiles,
 * labels, buttons and menus. Each test builds real widgets, most of them in a shown window, drives
 * them by mouse, keys, focus or setters, and compares geometry, text, signals or grabbed pixels
 * with values worked out in the test itself. The tray tests share two fixtures, TrayScreen and
 * FieldPage, which build and show a window in their constructors, so a test waits for the window
 * to be exposed or active before it measures. The application palette outlives a single test, so
 * tests that change it put the old one back before a check can end them.
 */
#include "Design/AramidWeaveBackdrop.h"
#include "Design/ConsoleAdaptiveGridLayout.h"
#include "Design/ConsoleBadge.h"
#include "Design/ConsoleBannerArea.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleElision.h"
#include "Design/ConsoleFieldMessage.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLook.h"
#include "Design/ConsoleMenuLetters.h"
#include "Design/ConsoleMetricTile.h"
#include "Design/ConsoleNumberField.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsoleProminentButton.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleSegmentedTabButton.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleStyle.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "support/ShownToolTip.h"
#include "support/WcagContrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleOption>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// What "Show Details" shows of a text: the whole text up to the banner's limit, and beyond it the
// start (never half a character) and how many bytes of UTF-8 were left out.
QString excerpt(const QString& text)
{
    // Sizes here are UTF-16 code units, as QString counts them, so a character beyond the first
    // plane counts as two. A text of exactly the limit is returned whole, without the notice.
    const qsizetype limit = ConsoleBannerBar::detailsCharacterLimit;
    if (text.size() <= limit)
        return text;
    // A high surrogate in the last allowed place has its other half just beyond the limit, so the
    // cut moves one unit back and both halves go to the part left out. With limit - 1 plain
    // letters followed by such a character, the start shown is the limit - 1 letters alone.
    const qsizetype cut = text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
    // The count covers what begins at the cut, encoded as UTF-8, and not the number of characters:
    // 3000 two-byte and 2000 three-byte characters left out read as 12000 bytes.
    return text.left(cut) + QStringLiteral("\n\n\u2026 ") +
           QString::number(text.mid(cut).toUtf8().size()) +
           QStringLiteral(" more bytes not shown.");
}

// The first string of an entry is the tab's id. The strip's tests select by it, get it back from
// tabActivated and find the button by it, so an id changed here has to change in those tests and
// their rows too.
QList<ConsoleSegmentedTab> modelerTabs()
{
    return {{"scenario", "Scenario & Inputs", "slider.horizontal.3"},
            {"surface", "3D Surface & Payoff", "cube.transparent"},
            {"compare", "Compare & Greeks", "arrow.left.arrow.right.square"}};
}

// Finds the button through its object name, which is the tab's id. The result is null when no such
// tab exists; the test that replaces the tabs relies on that to show that an old button is gone.
QAbstractButton* tabButton(const QWidget& strip, const QString& id)
{
    return strip.findChild<QAbstractButton*>(id);
}

// The backdrop's list alternates light and dark threads, so parity 0 picks the light ones and
// parity 1 the dark ones. A list that runs -10, -5, 0, 5 gives -10, 0 for parity 0 and -5, 5 for
// parity 1. An empty list gives an empty result.
QList<qreal> startsOf(const QList<AramidWeaveBackdrop::Line>& lines, int parity)
{
    // The y of a line's first point is its height at the left edge, where x is 0, so these values
    // don't depend on the width of the canvas.
    QList<qreal> starts;
    for (qsizetype index = parity; index < lines.size(); index += 2)
        starts.append(lines.at(index).line.y1());
    return starts;
}

// A screen as the laboratories build one: a control bar and its hairline over content with a
// control at its top and one at its bottom edge; the banner tray hangs off the hairline and
// holds one banner, hidden, whose dismiss control hides it again.
struct TrayScreen
{
    // Held by value and parent, directly or through its children, of everything the pointers below
    // name: they are destroyed with the window and must not be deleted here. The exception is the
    // banner, which a test may delete itself as long as nobody uses the pointer afterwards.
    QWidget window;
    QPushButton* barControl;
    ConsoleRule* rule;
    QPushButton* topControl;
    QPushButton* bottomControl;
    ConsoleBannerArea* tray;
    ConsoleBannerBar* banner;

    // Builds the whole screen and shows it before returning, but the window system may not have
    // exposed it yet. A test calls qWaitForWindowExposed first and takes its rectangles
    // afterwards, since the layout's positions are not final before that.
    explicit TrayScreen(QSize size = QSize(640, 420))
    {
        auto* column = new QVBoxLayout(&window);
        // No margins and no spacing, so the bar, the hairline and the content meet edge to edge
        // and the tray's geometry can be compared with the window's own width and height.
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* bar = new QWidget(&window);
        bar->setFixedHeight(44);
        barControl = new QPushButton(QStringLiteral("Run"), bar);
        column->addWidget(bar);
        rule = new ConsoleRule(&window);
        column->addWidget(rule);
        auto* content = new QWidget(&window);
        auto* contentColumn = new QVBoxLayout(content);
        topControl = new QPushButton(QStringLiteral("Analyze"), content);
        bottomControl = new QPushButton(QStringLiteral("Recompute"), content);
        contentColumn->addWidget(topControl);
        // The stretch takes all spare height between the two buttons, which puts one at the top
        // and the other at the bottom edge, where a tray standing on the bottom of the window
        // covers it.
        contentColumn->addStretch(1);
        contentColumn->addWidget(bottomControl);
        column->addWidget(content, 1);

        // The tray is a child of the window but is not put in the column layout, so showing it
        // takes no room from the rows. The hairline is handed over as the line it may not rise
        // above.
        tray = new ConsoleBannerArea(&window, rule);
        banner = new ConsoleBannerBar(QStringLiteral("exclamationmark.triangle.fill"),
                                      ConsoleTheme::crimson(),
                                      QStringLiteral("Could not connect to the server."));
        // The banner doesn't hide itself when dismissed; its owner does so in this action. The
        // lambda holds the fixture's address, so the fixture has to stay where it was built, which
        // its QWidget member ensures by not being copyable.
        banner->setDismissAction([this] { banner->hide(); });
        // An explicit hide() keeps a child hidden when its parent is shown. Without it the banner
        // would appear together with the window, and no test could measure the screen before a
        // banner comes.
        banner->hide();
        tray->addBanner(banner);
        window.resize(size);
        window.show();
    }

    QRect inWindow(const QWidget* widget) const
    {
        // mapTo() needs the window to be an ancestor of the widget. All rectangles are brought to
        // window coordinates this way, so that widgets with different parents can be compared with
        // each other and with the tray.
        return QRect(widget->mapTo(&window, QPoint()), widget->size());
    }

    // A snapshot of three controls at different depths. Tests take it before a banner comes and
    // compare it for equality later, so a shift of a single point in one of them fails.
    QList<QRect> controls() const
    {
        return {inWindow(barControl), inWindow(topControl), inWindow(bottomControl)};
    }

    // Whether a click at the widget's centre reaches it.
    bool uncovered(const QWidget* widget) const
    {
        // childAt() gives the deepest visible child at the point, which is also the one a click
        // would reach. For a widget made of parts, such as the banner, that is often one of its
        // children, so a hit inside the widget counts as well as the widget itself. A hidden
        // widget is passed over and therefore counts as covered.
        const QWidget* hit = window.childAt(inWindow(widget).center());
        return hit == widget || widget->isAncestorOf(hit);
    }

    QAbstractButton* bannerButton(const QString& name) const
    {
        return banner->findChild<QAbstractButton*>(name);
    }
};

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data is not a test: it fills the table for the slot of the same name, which then runs once per
// row. A new test has to be declared under private slots, or it is never run.
class tst_ConsoleKit : public QObject
{
    Q_OBJECT

private slots:
    void clickingATabActivatesIt_data();
    void clickingATabActivatesIt();
    void programmaticSelectionIsNotAnActivation();
    void tabsCanBeReplacedFromTheirOwnClick();

    void dismissControlCallsTheAction();
    void bannerWithoutActionHasNoDismissControl();
    void dismissActionMayDeleteTheBanner();
    void longBannerTextWrapsInsideTheBanner();
    void bannerOffersTheWholeTextWhenItIsCut_data();
    void bannerOffersTheWholeTextWhenItIsCut();
    void bannerDetailsOfAnyBodyAreBounded_data();
    void bannerDetailsOfAnyBodyAreBounded();
    void bannerDetailsOpenBeneathAShortText();
    void titlesBreakOnlyBetweenWords();
    void segmentSizes_data();
    void segmentSizes();
    void controlBoundariesStandOutFromTheirCard_data();
    void controlBoundariesStandOutFromTheirCard();
    void borderedButtonsLeaveRoomBesideTheirTitle_data();
    void borderedButtonsLeaveRoomBesideTheirTitle();
    void bannerShapes_data();
    void bannerShapes();
    void bannerTrayMovesNothingWhenABannerComesGrowsOrGoes();
    void bannerTrayNeverCoversTheControlBar();
    void bannerTrayStandsOnItsFloor();
    void bannerTrayStaysOverWidgetsAddedLater();
    void bannerTrayForgetsADeletedBanner();
    void bannerTrayLeavesTheEndOfAPageWithinReach_data();
    void bannerTrayLeavesTheEndOfAPageWithinReach();
    void controlTakingTheKeyboardBeneathTheTrayRisesAboveIt_data();
    void controlTakingTheKeyboardBeneathTheTrayRisesAboveIt();
    void fieldWithTheKeyboardAndItsRefusalStayAboveTheTray_data();
    void fieldWithTheKeyboardAndItsRefusalStayAboveTheTray();
    void fieldScrolledOutOfViewStaysThereWhenABannerComes();
    void fieldGivenTheKeyboardComesIntoViewWithItsLabel_data();
    void fieldGivenTheKeyboardComesIntoViewWithItsLabel();

    void panelCardShowsOnlyPresentHeaderParts_data();
    void panelCardShowsOnlyPresentHeaderParts();
    void metricTileShowsDetailOnlyWhenPresent();
    void metricDetailSaysWhyWholeInANarrowTile();
    void metricValueShrinksRatherThanBeingCut_data();
    void metricValueShrinksRatherThanBeingCut();
    void textLabelNeverReadsMarkup();
    void menuArrowSitsInsideItsButton_data();
    void menuArrowSitsInsideItsButton();
    void balancedGridFillsWholeRows_data();
    void balancedGridFillsWholeRows();
    void cutLabelShowsItsWholeTextAsToolTip_data();
    void cutLabelShowsItsWholeTextAsToolTip();
    void elidingBadgeKeepsItsFirstWord();
    void elisionEndsAfterAWholeWord_data();
    void elisionEndsAfterAWholeWord();
    void wrappedLineKeepsItsFirstLetterInView_data();
    void wrappedLineKeepsItsFirstLetterInView();
    void labelKeepingWordsWholeCutsAfterAWord();
    void longBadgeGivesWayBeforeTheTitle_data();
    void longBadgeGivesWayBeforeTheTitle();

    void backdropThreadsStartEveryTenPoints_data();
    void backdropThreadsStartEveryTenPoints();
    void backdropThreadFallsAQuarterOfTheWidth();
    void backdropWeaveIsEveryThreadDrawn_data();
    void backdropWeaveIsEveryThreadDrawn();

    void borderedPlateFollowsTheAppearance_data();
    void borderedPlateFollowsTheAppearance();

    void prominentTitleReadsOnItsTint_data();
    void prominentTitleReadsOnItsTint();

    void menuItemsGetALetterOfTheirOwn_data();
    void menuItemsGetALetterOfTheirOwn();
    void aMenuItemIsChosenByItsLetter();
};

void tst_ConsoleKit::clickingATabActivatesIt_data()
{
    QTest::addColumn<QString>("clicked");
    // Column names and types have to match the QFETCH calls of the test exactly. The test starts
    // on "surface", so a click on "compare" moves the selection once and a click on "surface" does
    // not move it.
    QTest::addColumn<int>("selectionChanges");

    QTest::newRow("another tab") << "compare" << 1;
    QTest::newRow("the selected tab again") << "surface" << 0;
}

// Separates two signals: tabActivated reports a click, even on the tab that is already selected,
// while selectionChanged reports a move. Row "compare" gives one of each; row "surface" gives one
// activation and no change.
void tst_ConsoleKit::clickingATabActivatesIt()
{
    QFETCH(QString, clicked);
    QFETCH(int, selectionChanges);

    ConsoleSegmentedTabStrip strip(modelerTabs(), QStringLiteral("surface"));
    strip.setObjectName(QStringLiteral("modelerSubTabPicker"));
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    // The spies are attached after the strip has its first selection and is on screen, so what
    // they count comes from the click alone.
    QSignalSpy activated(&strip, &ConsoleSegmentedTabStrip::tabActivated);
    QSignalSpy changed(&strip, &ConsoleSegmentedTabStrip::selectionChanged);

    QAbstractButton* button = tabButton(strip, clicked);
    QVERIFY2(button != nullptr, qPrintable(QStringLiteral("no tab button named %1").arg(clicked)));
    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.first().first().toString(), clicked);
    QCOMPARE(changed.count(), selectionChanges);
    QCOMPARE(strip.selection(), clicked);
    QVERIFY(strip.buttonFor(clicked)->isSelected());
    QCOMPARE(button->accessibleName(), strip.buttonFor(clicked)->title());
}

// The counterpart to the click: setting the selection from code reports the change but no
// activation. The first call moves from "scenario" to "compare" and gives one selectionChanged;
// the second finds "compare" already selected and gives none.
void tst_ConsoleKit::programmaticSelectionIsNotAnActivation()
{
    ConsoleSegmentedTabStrip strip(modelerTabs(), QStringLiteral("scenario"));
    QSignalSpy activated(&strip, &ConsoleSegmentedTabStrip::tabActivated);
    QSignalSpy changed(&strip, &ConsoleSegmentedTabStrip::selectionChanged);

    strip.setSelection(QStringLiteral("compare"));
    strip.setSelection(QStringLiteral("compare"));

    QCOMPARE(activated.count(), 0);
    QCOMPARE(changed.count(), 1);
    QVERIFY(strip.buttonFor(QStringLiteral("compare"))->isSelected());
    QVERIFY(!strip.buttonFor(QStringLiteral("scenario"))->isSelected());
}

// Replaces the tabs from the signal that a tab's own click sends. The clicked button is then still
// in the middle of handling its mouse event, so the strip has to let that event finish before the
// button is destroyed.
void tst_ConsoleKit::tabsCanBeReplacedFromTheirOwnClick()
{
    ConsoleSegmentedTabStrip strip(modelerTabs(), QStringLiteral("scenario"));
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    const QList<ConsoleSegmentedTab> perspectives = {{"time", "Time", ""},
                                                     {"volatility", "Volatility", ""}};
    // The strip is also the context object, so the connection ends with it. The list is captured
    // by reference and is declared after the strip, but both live until the end of the test, well
    // past the click.
    connect(&strip, &ConsoleSegmentedTabStrip::tabActivated, &strip,
            [&strip, &perspectives] { strip.setTabs(perspectives); });

    QTest::mouseClick(tabButton(strip, QStringLiteral("compare")), Qt::LeftButton);
    // Carries out deletions put off with deleteLater(), which otherwise wait for the event loop.
    // Without this line an old button could still be found below although the strip had already
    // given it up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(tabButton(strip, QStringLiteral("compare")) == nullptr);
    QVERIFY(tabButton(strip, QStringLiteral("volatility")) != nullptr);
    // Counts the buttons left in the strip: two new tabs, two buttons. A leftover from the first
    // three tabs would raise the number even if its name were no longer found.
    QCOMPARE(strip.findChildren<ConsoleSegmentedTabButton*>().size(), perspectives.size());
}

void tst_ConsoleKit::dismissControlCallsTheAction()
{
    ConsoleBannerBar banner(QStringLiteral("info.circle.fill"), ConsoleTheme::signalCyan(),
                            QStringLiteral("Saved Intelligence snapshot."));
    // The action counts instead of acting, so the test can tell one call from two and can see that
    // the banner is still visible after the click: removing it is left to the action's owner.
    int dismissals = 0;
    banner.setDismissAction([&dismissals] { ++dismissals; });
    banner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&banner));

    auto* dismiss = banner.findChild<QAbstractButton*>(QStringLiteral("bannerDismissButton"));
    QVERIFY(dismiss != nullptr);
    QVERIFY(dismiss->isVisible());
    QCOMPARE(dismiss->accessibleName(), QStringLiteral("Dismiss"));
    QTest::mouseClick(dismiss, Qt::LeftButton);

    QCOMPARE(dismissals, 1);
    QVERIFY2(banner.isVisible(), "the banner hid itself; only its owner removes it");
}

void tst_ConsoleKit::bannerWithoutActionHasNoDismissControl()
{
    ConsoleBannerBar banner(QStringLiteral("checkmark.circle.fill"), ConsoleTheme::emerald(),
                            QStringLiteral("Rendered."));
    // An action is set first and then taken away with an empty one, so the test covers the way
    // back as well as a banner that never had an action. The control may be absent or merely
    // hidden; both are accepted.
    banner.setDismissAction([] {});
    banner.setDismissAction({});
    banner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&banner));

    auto* dismiss = banner.findChild<QAbstractButton*>(QStringLiteral("bannerDismissButton"));
    QVERIFY(dismiss == nullptr || !dismiss->isVisible());
    QVERIFY(!banner.hasDismissAction());
}

// The action destroys the banner while the click on the banner's own child is still being handled.
// After calling the action, neither the button nor the banner may touch its members again.
void tst_ConsoleKit::dismissActionMayDeleteTheBanner()
{
    auto* banner = new ConsoleBannerBar(QStringLiteral("exclamationmark.triangle.fill"),
                                        ConsoleTheme::crimson(), QStringLiteral("Failed."));
    // A QPointer turns null when its object is destroyed, so the check at the end can tell that
    // the banner is gone without reading freed memory through the plain pointer.
    QPointer<ConsoleBannerBar> guard(banner);
    banner->setDismissAction([banner] { delete banner; });
    banner->show();
    QVERIFY(QTest::qWaitForWindowExposed(banner));

    QTest::mouseClick(banner->findChild<QAbstractButton*>(QStringLiteral("bannerDismissButton")),
                      Qt::LeftButton);

    QVERIFY(guard.isNull());
}

void tst_ConsoleKit::longBannerTextWrapsInsideTheBanner()
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    const QString serviceError = QStringLiteral(
        "The research service answered HTTP 502 with a body that could not be read as JSON; "
        "the laboratory keeps its previous analysis until a new request succeeds.");
    auto* banner = new ConsoleBannerBar(QStringLiteral("exclamationmark.triangle.fill"),
                                        ConsoleTheme::crimson(), serviceError);
    banner->setDismissAction([] {});
    column->addWidget(banner);
    column->addStretch();
    window.resize(360, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* text = banner->findChild<ConsoleTextLabel*>(QStringLiteral("bannerText"));
    // The height the text asks for at the width it was really given. Being more than twice the
    // minimum height shows that it wrapped into several lines, and the label being at least this
    // high shows that none of those lines is cut.
    const int needed = text->heightForWidth(text->width());
    QVERIFY2(needed > 2 * text->minimumSizeHint().height(), "the text did not wrap at 360 points");
    QVERIFY2(text->height() >= needed,
             qPrintable(QStringLiteral("the text is cut: %1 of %2 points shown")
                            .arg(text->height())
                            .arg(needed)));
    // A label can be tall enough and still stick out of the banner, so its rectangle is checked
    // against the banner's as well.
    QVERIFY(banner->rect().contains(text->geometry()));
}

void tst_ConsoleKit::bannerOffersTheWholeTextWhenItIsCut_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    // Tells whether the details control is to be seen. It depends on the width as much as on the
    // text: the same sentence is whole at 900 points and cut at 180, so its control appears only
    // in the second case.
    QTest::addColumn<bool>("offered");
    const QString sentence = QStringLiteral("Saved Intelligence snapshot.");
    QString page = QStringLiteral("<!DOCTYPE html>\n<html>\n<head><title>502 Bad Gateway</title>");
    // Adds paragraphs until the page has at least 87 * 1024 = 89088 characters. They are all
    // ASCII, so the number of characters is also the number of bytes.
    while (page.size() < 87 * 1024)
        page += QStringLiteral("\n<p>The upstream research service did not answer in time.</p>");
    QTest::newRow("a sentence on a wide banner") << 900 << sentence << false;
    QTest::newRow("a sentence on a narrow banner") << 180 << sentence << true;
    QTest::newRow("an 87 KB page on a wide banner") << 1400 << page << true;
    QTest::newRow("an 87 KB page on a narrow banner") << 360 << page << true;
}

// However long the text, the banner stays a few lines high; the text is one click away, in a box
// of bounded height that scrolls: whole up to the banner's limit, its start beyond it.
void tst_ConsoleKit::bannerOffersTheWholeTextWhenItIsCut()
{
    QFETCH(int, width);
    QFETCH(QString, text);
    QFETCH(bool, offered);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* banner = new ConsoleBannerBar(QStringLiteral("exclamationmark.triangle.fill"),
                                        ConsoleTheme::crimson(), text);
    banner->setDismissAction([] {});
    column->addWidget(banner);
    column->addStretch();
    window.resize(width, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* summary = banner->findChild<ConsoleTextLabel*>(QStringLiteral("bannerText"));
    const QFontMetrics metrics(summary->font());
    // Three lines of text are one line's height plus two line spacings, since the leading lies
    // between lines and not after the last. With a height of 16 and a spacing of 18 the limit is
    // 16 + 36 = 52.
    const int threeLines = metrics.height() + 2 * metrics.lineSpacing();
    QVERIFY2(summary->height() <= threeLines,
             qPrintable(QStringLiteral("the summary is %1 points high").arg(summary->height())));
    QVERIFY(banner->rect().contains(summary->geometry()));
    // text() returns the message as it was given, however long, while the accessible name carries
    // the same bounded excerpt as the details box.
    QCOMPARE(banner->text(), text);
    QCOMPARE(summary->accessibleName(), excerpt(text));
    auto* control = banner->findChild<QAbstractButton*>(QStringLiteral("bannerDetailsButton"));
    QCOMPARE(control->isVisible(), offered);
    if (!offered)
        return;

    QTest::mouseClick(control, Qt::LeftButton);
    // Opening the details posts a layout request. Delivering it here gives the box its final
    // height before the bound of 200 points is checked; otherwise the old geometry could be
    // measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* details = banner->findChild<QPlainTextEdit*>(QStringLiteral("bannerDetails"));
    QVERIFY(banner->isExpanded());
    QVERIFY(details->isVisible());
    QVERIFY(details->isReadOnly());
    QCOMPARE(details->toPlainText(), excerpt(text));
    QVERIFY2(details->height() <= 200, qPrintable(QString::number(details->height())));
    QCOMPARE(control->accessibleName(), QStringLiteral("Hide Details"));
    QTest::mouseClick(control, Qt::LeftButton);
    QVERIFY(!details->isVisible());

    // A new text is a new message: its details start closed.
    banner->setExpanded(true);
    // The banner is opened again just before the text changes, so that the check after it sees the
    // new text close it and not the earlier click.
    banner->setText(text + QStringLiteral(" again"));
    QVERIFY(!banner->isExpanded());
}

void tst_ConsoleKit::bannerDetailsOfAnyBodyAreBounded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("details");
    QString page = QStringLiteral("<!DOCTYPE html>\n<html><head><title>500 Internal Server Error"
                                  "</title></head><body>");
    // Grows the page to at least 8 * 1024 * 1024 = 8388608 characters, handed over as details
    // behind a short message.
    while (page.size() < 8 * 1024 * 1024)
        page += QStringLiteral("<div class=\"trace\">at research.valuation.engine.run "
                               "(engine.py:142)</div>\n");
    // Here the message itself is the long body, 33554432 characters, and the details stay empty.
    // The banner then has to build its details from the message.
    QString flat(32 * 1024 * 1024, u'x');
    // A character beyond the first plane straddles the limit: it is left out whole.
    QString straddling(ConsoleBannerBar::detailsCharacterLimit - 1, u'a');
    // The added character takes two UTF-16 units, at places limit - 1 and limit. Cutting between
    // them would leave half a character, so both go to the part left out, which is then 4 bytes
    // for this character and 2 * 1000 for the accented letters: 2004 bytes.
    straddling += QStringLiteral("\U0001F4C8") + QString(1000, u'\u00e9');
    QTest::newRow("an 8 MB error page behind a sentence")
        << QStringLiteral("Research service error (HTTP 500).") << page;
    QTest::newRow("a 32 MB body as the message") << flat << QString();
    QTest::newRow("a character beyond the first plane at the limit")
        << QStringLiteral("Research service error (HTTP 502).") << straddling;
    // Two- and three-byte characters in the part left out, counted in bytes as UTF-8 has them.
    QString accented = QString(ConsoleBannerBar::detailsCharacterLimit, u'a') +
                       QString(3000, u'\u00e9') + QString(2000, u'\u4e2d');
    // The cut falls exactly at the limit here, after the last plain letter. Left out are 3000
    // letters of two bytes and 2000 characters of three bytes, so the notice says 6000 + 6000 =
    // 12000 bytes, not 5000.
    QTest::newRow("accented and CJK text left out")
        << QStringLiteral("Research service error (HTTP 503).") << accented;
}

// "Show Details" of a failure whose body is megabytes long hands the box the start of the body
// and how many bytes were left out, never the whole body: the box lays out all it holds on the
// window's thread, and an 8 MB page stalled the window for seconds.
void tst_ConsoleKit::bannerDetailsOfAnyBodyAreBounded()
{
    QFETCH(QString, text);
    QFETCH(QString, details);
    ConsoleBannerBar banner(QStringLiteral("exclamationmark.triangle.fill"),
                            ConsoleTheme::crimson(), text);
    banner.setDetails(details);
    banner.resize(900, 80);
    banner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&banner));
    auto* control = banner.findChild<QAbstractButton*>(QStringLiteral("bannerDetailsButton"));
    QVERIFY(control->isVisible());
    QTest::mouseClick(control, Qt::LeftButton);
    auto* view = banner.findChild<QPlainTextEdit*>(QStringLiteral("bannerDetails"));
    QVERIFY(view->isVisible());
    const QString shown = view->toPlainText();
    // A sentence that the banner shows whole is not repeated above its details.
    const QString expected = details.isEmpty() ? excerpt(text) : excerpt(details);
    // The lengths are compared first because a mismatch then reports two numbers, while the
    // comparison of the texts after it says just true or false.
    QCOMPARE(shown.size(), expected.size());
    QVERIFY(shown == expected);
    // A bound that doesn't lean on excerpt(): if that helper and the banner both let a whole body
    // through, the two checks above would agree and this one would fail. The notice is 34
    // characters long with an eight-digit count, so an excerpt stays well below the limit plus 64.
    QVERIFY2(shown.size() <= 2 * (ConsoleBannerBar::detailsCharacterLimit + 64),
             qPrintable(QString::number(shown.size())));
    // The message and its details stay whole with the banner, for whoever copies them.
    QCOMPARE(banner.text().size(), text.size());
    QCOMPARE(banner.details().size(), details.size());
}

// Follows the details control through the life of a banner whose text fits: hidden without
// details, visible as soon as details are set, and hidden again when they are taken away.
void tst_ConsoleKit::bannerDetailsOpenBeneathAShortText()
{
    ConsoleBannerBar banner(QStringLiteral("info.circle.fill"), ConsoleTheme::signalCyan(),
                            QStringLiteral("Showing the offline exhibit."));
    banner.resize(700, 60);
    banner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&banner));
    auto* control = banner.findChild<QAbstractButton*>(QStringLiteral("bannerDetailsButton"));
    QVERIFY(!control->isVisible());
    banner.setDetails(QStringLiteral("Network request failed: Connection refused"));
    QVERIFY(control->isVisible());
    QTest::mouseClick(control, Qt::LeftButton);
    auto* details = banner.findChild<QPlainTextEdit*>(QStringLiteral("bannerDetails"));
    QCOMPARE(details->toPlainText(), QStringLiteral("Network request failed: Connection refused"));
    // The details are removed while the box is open. The banner has to close itself along with
    // hiding the control, or it would stay open with no control left to close it.
    banner.setDetails(QString());
    QVERIFY(!control->isVisible());
    QVERIFY(!banner.isExpanded());
}

void tst_ConsoleKit::bannerTrayMovesNothingWhenABannerComesGrowsOrGoes()
{
    TrayScreen screen;
    QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
    QVERIFY(!screen.tray->isVisible());
    // Taken while the tray is hidden. The same list is compared three more times, after the banner
    // comes, grows and goes, and has to be equal each time.
    const QList<QRect> before = screen.controls();

    screen.banner->show();
    QVERIFY(screen.tray->isVisible());
    QCOMPARE(screen.controls(), before);
    QVERIFY(screen.uncovered(screen.banner));
    QVERIFY(screen.uncovered(screen.bannerButton(QStringLiteral("bannerDismissButton"))));
    // It floats over the bottom edge of the content, as wide as the screen.
    QCOMPARE(screen.tray->geometry().bottom(), screen.window.height() - 1);
    QCOMPARE(screen.tray->width(), screen.window.width());
    // The tray's height with the details closed, kept to tell that opening them makes the tray
    // itself taller and not just the box inside it.
    const int shut = screen.tray->height();

    screen.banner->setDetails(QStringLiteral("connect() to 127.0.0.1:9 refused"));
    QTest::mouseClick(screen.bannerButton(QStringLiteral("bannerDetailsButton")), Qt::LeftButton);
    // The new height arrives with later layout events, so the test waits for it. Comparing the
    // controls before the tray has grown would prove nothing about the growth.
    QTRY_VERIFY(screen.tray->height() > shut);
    QCOMPARE(screen.controls(), before);
    QVERIFY(screen.uncovered(
        screen.banner->findChild<QPlainTextEdit*>(QStringLiteral("bannerDetails"))));

    QTest::mouseClick(screen.bannerButton(QStringLiteral("bannerDismissButton")), Qt::LeftButton);
    QVERIFY(!screen.tray->isVisible());
    QCOMPARE(screen.controls(), before);
    QVERIFY(screen.uncovered(screen.bottomControl));
}

// However much a banner holds, the tray stops at the hairline under the control bar.
void tst_ConsoleKit::bannerTrayNeverCoversTheControlBar()
{
    // A low, narrow window with far more text than it can hold: the message is repeated 20 times
    // and the details are 2400 characters long. The tray would need more height than lies between
    // the hairline and the bottom edge.
    TrayScreen screen(QSize(420, 200));
    QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
    screen.banner->setText(
        QStringLiteral("The server answered with a page of HTML. ").repeated(20));
    screen.banner->setDetails(QStringLiteral("<html>").repeated(400));
    screen.banner->show();
    screen.banner->setExpanded(true);
    // QRect::bottom() is the last row inside the rectangle, so one more is the first row beneath
    // the hairline. The tray has to start exactly there: higher would cover the bar, lower would
    // waste room while its content is being cut.
    QTRY_COMPARE(screen.tray->y(), screen.inWindow(screen.rule).bottom() + 1);
    QCOMPARE(screen.tray->geometry().bottom(), screen.window.height() - 1);
    QVERIFY(screen.uncovered(screen.barControl));
    QVERIFY(screen.uncovered(screen.rule));
}

// A screen that stands on a bar of its own (the assistant's composer) keeps it clear.
void tst_ConsoleKit::bannerTrayStandsOnItsFloor()
{
    TrayScreen screen;
    QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
    // The floor is a widget in the normal layout, which keeps a margin beneath it. The tray has to
    // measure from the top of that widget and not from the bottom of the window.
    screen.tray->setFloor(screen.bottomControl);
    screen.banner->show();
    // The row after the tray's last one is the control's first: they touch without overlapping.
    // The comparison is made at once, without waiting, so the tray must have its place by the time
    // show() returns.
    QCOMPARE(screen.tray->geometry().bottom() + 1, screen.inWindow(screen.bottomControl).top());
    QVERIFY(screen.uncovered(screen.bottomControl));

    // Without its floor on screen it stands on the screen's bottom edge.
    screen.bottomControl->hide();
    QCOMPARE(screen.tray->geometry().bottom(), screen.window.height() - 1);
    // Bringing the floor back has to lift the tray again, once more without waiting. The tray
    // therefore has to notice its floor being hidden and shown, and not read its position just
    // when a banner comes.
    screen.bottomControl->show();
    QCOMPARE(screen.tray->geometry().bottom() + 1, screen.inWindow(screen.bottomControl).top());
}

// A screen swaps sections in after the tray was made; a new section is not stacked over it.
void tst_ConsoleKit::bannerTrayStaysOverWidgetsAddedLater()
{
    TrayScreen screen;
    QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
    screen.banner->show();
    // Qt stacks a new child above its older siblings. This one covers the whole window, so the
    // tray has to raise itself again or the section would hide the banner and take its clicks.
    auto* section = new QWidget(&screen.window);
    section->setGeometry(screen.window.rect());
    section->show();
    QVERIFY(screen.uncovered(screen.banner));
}

void tst_ConsoleKit::bannerTrayForgetsADeletedBanner()
{
    TrayScreen screen;
    QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
    QPointer<ConsoleBannerBar> banner(screen.banner);
    // The lambda holds the QPointer by reference, which is fine because both live until the test
    // ends. Deleting the banner clears the pointer, and the tray, left without a banner to show,
    // has to hide and not use the one it was given.
    banner->setDismissAction([&banner] { delete banner.data(); });
    banner->show();
    QTest::mouseClick(banner->findChild<QAbstractButton*>(QStringLiteral("bannerDismissButton")),
                      Qt::LeftButton);
    QVERIFY(banner.isNull());
    QVERIFY(!screen.tray->isVisible());
    QVERIFY(screen.uncovered(screen.bottomControl));
}

// What lies under the tray at the end of a scroll page can still be scrolled into view, and a
// page that ends above the tray is left as it is.
void tst_ConsoleKit::bannerTrayLeavesTheEndOfAPageWithinReach_data()
{
    // 40 rows are far more than a window 320 high holds, so the page scrolls. Two rows end above
    // the tray, and there no scroll bar may appear just because a banner came.
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("a long page") << 40 << true;
    QTest::newRow("a page that ends above the tray") << 2 << false;
}

void tst_ConsoleKit::bannerTrayLeavesTheEndOfAPageWithinReach()
{
    QFETCH(int, rows);
    QFETCH(bool, scrolls);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scroller = new QScrollArea(&window);
    // The page is resized to the view and grows beyond it when its layout needs more. Scrolling
    // past the tray therefore depends on room added to the page, not on the size the test gives
    // it.
    scroller->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(8, 8, 8, 8);
    QPushButton* last = nullptr;
    for (int row = 0; row < rows; ++row)
        pageColumn->addWidget(last = new QPushButton(QStringLiteral("Row %1").arg(row), page));
    pageColumn->addStretch(1);
    // QScrollArea shows a page properly when its layout is in place before setWidget(), so the
    // rows and the stretch are added first. From here on the scroll area owns the page.
    scroller->setWidget(page);
    column->addWidget(scroller);
    auto* tray = new ConsoleBannerArea(&window);
    auto* banner = new ConsoleBannerBar(QString(), ConsoleTheme::crimson(),
                                        QStringLiteral("Could not connect to the server."));
    banner->setDetails(QStringLiteral("connect() to 127.0.0.1:9 refused"));
    banner->hide();
    tray->addBanner(banner);
    window.resize(480, 320);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint lastAtRest = last->mapTo(&window, QPoint());

    banner->show();
    banner->setExpanded(true);
    QTRY_VERIFY(tray->height() > 0);
    QTRY_COMPARE(scroller->verticalScrollBar()->isVisible(), scrolls);
    // The maximum is read after the scroll bar has reached its expected state, since the tray's
    // coming can change the range. For the short page the maximum is 0 and the call changes
    // nothing.
    scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
    // The row's centre is what a click would aim at. It must lie outside the tray's rectangle, and
    // childAt() confirms that the row itself is found there.
    const QPoint lastCentre = last->mapTo(&window, last->rect().center());
    QVERIFY2(!tray->geometry().contains(lastCentre), "the last row stays under the banner");
    QCOMPARE(window.childAt(lastCentre), last);

    banner->hide();
    // The last row's place at rest was measured with the page at its top, so the page has to go
    // back there before the two can be compared.
    scroller->verticalScrollBar()->setValue(0);
    QTRY_COMPARE(page->sizeHint().height(), pageColumn->totalSizeHint().height());
    QCOMPARE(last->mapTo(&window, QPoint()), lastAtRest);
}

void tst_ConsoleKit::controlTakingTheKeyboardBeneathTheTrayRisesAboveIt_data()
{
    QTest::addColumn<int>("row"); // the row the keyboard goes to
    // The reason is handed straight to setFocus() and no key is pressed. It is what tells a
    // keyboard move apart from a click or a call by the program.
    QTest::addColumn<Qt::FocusReason>("reason");
    // Shift+Tab from the banner's own button goes back to the page's last row, under the tray
    // while the page is at its top.
    QTest::newRow("Shift+Tab to the last row") << 39 << Qt::BacktabFocusReason;
    QTest::newRow("Tab to a row just under the tray") << 9 << Qt::TabFocusReason;
    QTest::newRow("a shortcut, to the last row") << 39 << Qt::ShortcutFocusReason;
}

// The keyboard never rests on a control the tray hides: its ring would read as a focus stop
// with nothing in it, drawn on the banner. The page scrolls the control up above the tray.
void tst_ConsoleKit::controlTakingTheKeyboardBeneathTheTrayRisesAboveIt()
{
    QFETCH(int, row);
    QFETCH(Qt::FocusReason, reason);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scroller = new QScrollArea(&window);
    scroller->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* pageColumn = new QVBoxLayout(page);
    // Kept in the order of the page, so that the row number of the table is also the index here.
    // The buttons are made without a parent; adding them to the page's layout gives them one.
    QList<QPushButton*> rows;
    for (int index = 0; index < 40; ++index)
        pageColumn->addWidget(
            rows.emplace_back(new QPushButton(QStringLiteral("Row %1").arg(index))));
    scroller->setWidget(page);
    column->addWidget(scroller);
    auto* tray = new ConsoleBannerArea(&window);
    auto* banner = new ConsoleBannerBar(QString(), ConsoleTheme::crimson(),
                                        QStringLiteral("Research service unavailable (HTTP 503)."));
    banner->setDismissAction([] {});
    tray->addBanner(banner);
    banner->show();
    window.resize(480, 320);
    window.show();
    // A widget has the keyboard in earnest only while its window is active, so this test waits for
    // activation and not just for exposure, as all tests that move the focus do.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(tray->isVisible() && tray->height() > 0);
    // The keyboard starts on the banner's own button, so that giving it to the row is a real
    // change of focus and comes from where Shift+Tab would leave.
    banner->findChild<QWidget*>(QStringLiteral("bannerDismissButton"))
        ->setFocus(Qt::TabFocusReason);

    QPushButton* control = rows.at(row);
    control->setFocus(reason);
    // Both edges are worked out anew at each call, because the page is still scrolling while the
    // check below is being repeated. The lower edge is the first row beyond the control: one at
    // 200 and 30 high gives 230, so the tray has to begin at 231 or lower down.
    const auto bottom = [&] { return control->mapTo(&window, QPoint(0, control->height())).y(); };
    const auto top = [&] { return control->mapTo(&window, QPoint()).y(); };
    QTRY_VERIFY2(bottom() < tray->y() && top() >= 0,
                 qPrintable(QStringLiteral("row %1 from %2 to %3, the tray from %4")
                                .arg(row)
                                .arg(top())
                                .arg(bottom())
                                .arg(tray->y())));
    // Being above the tray is not enough, since something else could lie over the control. Its
    // centre has to lead back to the control itself.
    QCOMPARE(window.childAt(control->mapTo(&window, control->rect().center())), control);
}

// A scroll page of number fields, each with its refusal line beneath it, under a banner tray
// whose one banner is hidden and carries details.
struct FieldPage
{
    // Owns the scroll area, the page, the fields and the tray, so the pointers below are valid as
    // long as the fixture is. The constructor shows the window; tests wait for it to be active
    // before using the keyboard.
    QWidget window;
    QScrollArea* scroller;
    QWidget* page;
    QList<ConsoleNumberField*> fields;
    ConsoleBannerArea* tray;
    ConsoleBannerBar* banner;

    // `labelled`: each field with its label over it, the three in a group of their own.
    explicit FieldPage(bool labelled = false)
    {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        scroller = new QScrollArea(&window);
        scroller->setWidgetResizable(true);
        page = new QWidget;
        auto* pageColumn = new QVBoxLayout(page);
        for (int index = 0; index < 24; ++index) {
            // By default all fields stand directly in the page. With labels, each field gets a
            // group widget of its own that also holds its label and refusal line, so the field's
            // parentWidget() is then the rectangle that label and field share.
            QWidget* group = page;
            QVBoxLayout* groupColumn = pageColumn;
            if (labelled) {
                group = new QWidget(page);
                groupColumn = new QVBoxLayout(group);
                groupColumn->setContentsMargins(0, 0, 0, 0);
                groupColumn->setSpacing(5);
                groupColumn->addWidget(new ConsoleTextLabel(QStringLiteral("Underlying Spot ($)"),
                                                            ConsoleFont::kicker(),
                                                            ConsoleTheme::secondaryInk(), group));
                pageColumn->addWidget(group);
                pageColumn->addSpacing(24);
            }
            auto* field = new ConsoleNumberField(ConsoleNumberField::Kind::decimal, 2, group);
            // The name ties a field to its refusal line: "field12" has "field12Message", and
            // messageOf() looks it up by that rule. Changing one name without the other makes that
            // lookup return null.
            field->setObjectName(QStringLiteral("field%1").arg(index));
            field->setValue(142);
            auto* message = new ConsoleFieldMessage(group);
            message->setObjectName(field->objectName() + QStringLiteral("Message"));
            // Makes the field show its refusals in the line added beneath it. The tray's tests
            // expect the two to be kept in view together.
            field->setMessage(message);
            groupColumn->addWidget(field);
            groupColumn->addWidget(message);
            fields.append(field);
        }
        scroller->setWidget(page);
        column->addWidget(scroller);
        tray = new ConsoleBannerArea(&window);
        banner = new ConsoleBannerBar(QString(), ConsoleTheme::crimson(),
                                      QStringLiteral("Research service unavailable (HTTP 503)."));
        // Twelve lines of details make the tray clearly taller once the banner is opened, enough
        // to reach a field that stood just above it.
        banner->setDetails(QStringLiteral("Service Unavailable\n").repeated(12));
        banner->setDismissAction([] {});
        banner->hide();
        tray->addBanner(banner);
        window.resize(480, 360);
        window.show();
    }

    QRect inWindow(const QWidget* widget) const
    {
        return QRect(widget->mapTo(&window, QPoint()), widget->size());
    }

    QWidget* messageOf(const ConsoleNumberField* field) const
    {
        return window.findChild<QWidget*>(field->objectName() + QStringLiteral("Message"));
    }

    // Scrolls the page so that `field` stands at the bottom of what is in view, its refusal line
    // beyond (under the tray, or past the view's edge).
    void placeLow(const ConsoleNumberField* field) const
    {
        // A point at height y of the page shows at viewTop + y - value. The value set here puts
        // the field's lower edge two points above the lowest point in view: with that edge at 700,
        // the view from 0 to 300, the value is 402 and the edge shows at 298. The scroll bar
        // clamps the value to its range, so this needs a field well inside the page.
        const int fieldBottom = field->mapTo(page, QPoint(0, field->height())).y();
        const int viewTop = inWindow(scroller->viewport()).top();
        scroller->verticalScrollBar()->setValue(fieldBottom + 2 - (viewBottom() - viewTop));
    }

    // The lowest point in view: the tray's top while it shows, the view's bottom edge otherwise.
    int viewBottom() const
    {
        // One more than the last visible row, so the result is the first row out of view,
        // whichever edge sets it. With the view ending at row 359 and a tray from 300 the answer
        // is 300; with the tray hidden it is 360.
        const int edge = inWindow(scroller->viewport()).bottom() + 1;
        return tray->isVisible() ? std::min(edge, tray->y()) : edge;
    }

    // Whether `field` and its refusal line lie in view, uncovered.
    bool keptInView(const ConsoleNumberField* field) const
    {
        // The rectangle that encloses both field and line. Its bottom is the last row inside while
        // viewBottom() is the first row outside, so the comparison is a strict one.
        const QRect kept = inWindow(field) | inWindow(messageOf(field));
        return kept.top() >= inWindow(scroller->viewport()).top() && kept.bottom() < viewBottom();
    }

    QString described(const ConsoleNumberField* field) const
    {
        return QStringLiteral("field and refusal from %1 to %2, view to %3")
            .arg((inWindow(field) | inWindow(messageOf(field))).top())
            .arg((inWindow(field) | inWindow(messageOf(field))).bottom())
            .arg(viewBottom());
    }
};

void tst_ConsoleKit::fieldWithTheKeyboardAndItsRefusalStayAboveTheTray_data()
{
    // What changes while a field low in the view has the keyboard.
    QTest::addColumn<QString>("change");
    // The strings steer the test, which compares them literally: a start of "shrink" means
    // resizing and an end of "no banner" means that no banner is shown first. A string it doesn't
    // know ends up in the last branch, which types a digit.
    QTest::newRow("a banner comes") << QStringLiteral("banner");
    QTest::newRow("a banner's details open") << QStringLiteral("details");
    QTest::newRow("the window shrinks under a banner") << QStringLiteral("shrink");
    QTest::newRow("the window shrinks with no banner") << QStringLiteral("shrink, no banner");
    QTest::newRow("a refusal comes beneath a field half under a banner")
        << QStringLiteral("refusal");
    QTest::newRow("typing into a field under a banner") << QStringLiteral("typing");
}

// Whatever has the keyboard stays in view above the banners, with the line that says why its
// entry was refused: a number typed where nobody can see it, and its refusal, would go unseen.
void tst_ConsoleKit::fieldWithTheKeyboardAndItsRefusalStayAboveTheTray()
{
    QFETCH(QString, change);
    FieldPage screen;
    QVERIFY(QTest::qWaitForWindowActive(&screen.window));
    ConsoleNumberField* field = screen.fields.at(12);
    // True for the rows that need a banner on screen before the field is placed: details, shrink,
    // refusal and typing. It is false for "banner", where its coming is the change, and for
    // "shrink, no banner".
    const bool bannerFirst = change != u"banner" && !change.endsWith(u"no banner");
    if (bannerFirst)
        screen.banner->show();
    QTRY_VERIFY(!bannerFirst || screen.tray->height() > 0);
    // Placed after the tray has its height, because the lowest point in view depends on it. The
    // field then stands just above the tray or the window's edge, with its refusal line hidden
    // beyond.
    screen.placeLow(field);
    // A click (no keyboard move) put the keyboard here, low in the view.
    field->setFocus(Qt::MouseFocusReason);
    QVERIFY(field->hasFocus());
    if (change == u"typing" || change == u"refusal") {
        // Partly under the tray, as a page scrolled by the wheel leaves it.
        const int fieldTop = field->mapTo(screen.page, QPoint()).y();
        // Puts the middle of the field just above the tray's top, which leaves its lower half
        // covered. With the field at 600 in the page, 30 high, and the tray at 250, the value is
        // 615 - 249 = 366, so the field shows from 234 to 264.
        screen.scroller->verticalScrollBar()->setValue(fieldTop + field->height() / 2 -
                                                       (screen.tray->y() - 1));
        // Checks the starting position itself. If the field were in view already, the test would
        // pass without anything having been scrolled.
        QVERIFY(!screen.keptInView(field));
    }

    if (change == u"banner") {
        screen.banner->show();
    } else if (change == u"details") {
        screen.banner->setExpanded(true);
    } else if (change.startsWith(u"shrink")) {
        // 60 points less height than the fixture gave the window, which pushes the edge or the
        // tray up over the field's place.
        screen.window.resize(480, 300);
    } else if (change == u"refusal") {
        // A letter is no number, and Return makes the field judge the entry. The refusal has to
        // exist before the test can ask whether its line is in view.
        QTest::keyClicks(field, QStringLiteral("x"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!field->refusal().isEmpty());
    } else {
        QTest::keyClick(field, Qt::Key_4);
    }
    // Scrolling may come after the change, in a later turn of the event loop, so the check is
    // repeated until it holds or time runs out. On failure the message gives the rows measured.
    QTRY_VERIFY2(screen.keptInView(field), qPrintable(screen.described(field)));
    QCOMPARE(screen.window.childAt(screen.inWindow(field).center()), field);
    if (change == u"refusal") {
        const QWidget* message = screen.messageOf(field);
        QVERIFY(message->isVisible());
        QCOMPARE(screen.window.childAt(screen.inWindow(message).center()), message);
    }
}

// A field the user scrolled out of view keeps its place when a banner comes: the page does not
// jump back to it from what the user went to read.
void tst_ConsoleKit::fieldScrolledOutOfViewStaysThereWhenABannerComes()
{
    FieldPage screen;
    QVERIFY(QTest::qWaitForWindowActive(&screen.window));
    // A field near the top of the page, so that scrolling to the end takes it out of view
    // completely. The check that its bottom is negative makes sure of that before the banner
    // comes.
    ConsoleNumberField* field = screen.fields.at(2);
    field->setFocus(Qt::MouseFocusReason);
    QScrollBar* bar = screen.scroller->verticalScrollBar();
    bar->setValue(bar->maximum());
    QVERIFY(screen.inWindow(field).bottom() < 0);
    const int readAt = bar->value();

    screen.banner->show();
    QTRY_VERIFY(screen.tray->height() > 0);
    // Runs whatever the tray has put off until later. Without this turn of the event loop a late
    // jump back to the field would come after the comparison and go unnoticed.
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), readAt);
}

void tst_ConsoleKit::panelCardShowsOnlyPresentHeaderParts_data()
{
    // An empty string stands for a header part that isn't there. The four rows are all the
    // combinations of two parts, since hiding one must not take the other along.
    QTest::addColumn<QString>("eyebrow");
    QTest::addColumn<QString>("badge");

    QTest::newRow("title only") << ""
                                << "";
    QTest::newRow("eyebrow and badge") << "Contract Inputs"
                                       << "Live BSM";
    QTest::newRow("badge without eyebrow") << ""
                                           << "Live BSM";
    QTest::newRow("eyebrow without badge") << "Contract Inputs"
                                           << "";
}

void tst_ConsoleKit::panelCardShowsOnlyPresentHeaderParts()
{
    QFETCH(QString, eyebrow);
    QFETCH(QString, badge);

    ConsolePanelCard card(QStringLiteral("Scenario Setup"), eyebrow, badge,
                          ConsoleTheme::emerald());
    card.resize(480, 200);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));

    // The eyebrow and the badge are children of the card even when empty, and just their
    // visibility follows the text. That is why the pointers are used here without asking for null.
    auto* eyebrowLabel = card.findChild<QWidget*>(QStringLiteral("panelEyebrow"));
    auto* badgeView = card.findChild<QWidget*>(QStringLiteral("panelBadge"));
    auto* title = card.findChild<ConsoleTextLabel*>(QStringLiteral("panelTitle"));
    QCOMPARE(eyebrowLabel->isVisible(), !eyebrow.isEmpty());
    QCOMPARE(badgeView->isVisible(), !badge.isEmpty());
    QCOMPARE(title->text(), QStringLiteral("Scenario Setup"));
    if (eyebrow.isEmpty() && badge.isEmpty()) {
        // No eyebrow leaves no gap: the title starts at the card's 18-point inset.
        QCOMPARE(title->geometry().top(), 18);
    }
    if (!eyebrow.isEmpty())
        QVERIFY(eyebrowLabel->geometry().bottom() < title->geometry().top());
}

// Goes from no detail to a detail and back on a tile that is already shown. The visibility has to
// follow setDetail() at once, as nothing here waits for events.
void tst_ConsoleKit::metricTileShowsDetailOnlyWhenPresent()
{
    ConsoleMetricTile tile(QStringLiteral("Max Loss"), QStringLiteral("−$412.50"), QString(),
                           ConsoleTheme::crimson());
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    auto* detail = tile.findChild<QWidget*>(QStringLiteral("metricDetail"));
    QVERIFY(!detail->isVisible());

    tile.setDetail(QStringLiteral("Debit per contract"));
    QVERIFY(detail->isVisible());

    tile.setDetail(QString());
    QVERIFY(!detail->isVisible());
}

// A detail that says why a figure stands in for another reads whole in a tile as narrow as the
// forecast ribbon's in the smallest window (four tiles in 706 points), not cut before its reason.
void tst_ConsoleKit::metricDetailSaysWhyWholeInANarrowTile()
{
    ConsoleMetricTile tile(QStringLiteral("21D Expected \u03c3"), QStringLiteral("16.94%"),
                           QStringLiteral("Shown: garch_normal (nimbo_production: fit did not "
                                          "converge)"),
                           ConsoleTheme::signalCyan());
    // With gaps of 12, as the next test's row has, four tiles in 706 points get (706 - 36) / 4 =
    // 167.5 each. The height of 160 leaves the detail room to wrap.
    tile.resize(167, 160);
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    tile.layout()->activate();
    auto* detail = tile.findChild<ConsoleTextLabel*>(QStringLiteral("metricDetail"));
    QVERIFY(detail->isVisible());
    // A label that is cut carries its whole text as tool tip, so an empty tool tip tells that all
    // of the detail is on show.
    QVERIFY2(shownToolTip(*detail).isEmpty(),
             "the detail is cut; its whole text went to the tool tip");
}

void tst_ConsoleKit::metricValueShrinksRatherThanBeingCut_data()
{
    QTest::addColumn<int>("rowWidth");
    QTest::addColumn<bool>("shrunk");

    // Five tiles 12 apart as the modeler's ribbon holds them; 703 points is its width in the
    // console's smallest window, where an equal share is too narrow for the widest figure.
    QTest::newRow("roomy row: full size") << 1200 << false;
    QTest::newRow("smallest window: shrunk but whole") << 703 << true;
}

void tst_ConsoleKit::metricValueShrinksRatherThanBeingCut()
{
    QFETCH(int, rowWidth);
    QFETCH(bool, shrunk);

    QWidget row;
    auto* tiles = new QHBoxLayout(&row);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(12);
    // The widest figure has to stay last. The loop below overwrites its pointer with each tile,
    // and the checks then measure the tile it ends on.
    const QStringList values{QStringLiteral("$4.27"), QStringLiteral("+$5.73"),
                             QStringLiteral("\u2212$4.27"), QStringLiteral("$144.27"),
                             QStringLiteral("+0.204 / \u22120.0049")};
    ConsoleMetricTile* widest = nullptr;
    for (const QString& value : values) {
        widest = new ConsoleMetricTile(QStringLiteral("Net Greeks (\u0394 / \u0398)"), value,
                                       QStringLiteral("Vega +0.00 per 1% IV"),
                                       ConsoleTheme::slateViolet());
        // Equal stretch shares the row evenly as far as the tiles' minimum widths allow: (1200 -
        // 48) / 5 = 230.4 points in the roomy row, and (703 - 48) / 5 = 131 in the narrow one.
        tiles->addWidget(widest, 1);
    }
    row.resize(rowWidth, 200);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    tiles->activate();

    // The figure may shrink to 72 % of its font size; below that it would be cut.
    auto* value = widest->findChild<ConsoleTextLabel*>(QStringLiteral("metricValue"));
    QFont smallest = value->font();
    // The label's font() stays at full size here, and the shrunken size is derived from it. A
    // figure 150 points wide at full size needs about 108 at its smallest, so a width of 120 would
    // count as shrunk but whole.
    smallest.setPointSizeF(smallest.pointSizeF() * 0.72);
    const qreal needed = QFontMetricsF(smallest).horizontalAdvance(value->text());
    const qreal full = QFontMetricsF(value->font()).horizontalAdvance(value->text());
    QVERIFY2(value->width() >= needed,
             qPrintable(QStringLiteral("\"%1\" gets %2 points and needs %3 at its smallest")
                            .arg(value->text())
                            .arg(value->width())
                            .arg(needed)));
    // Ties the row of the table to the outcome: less width than the full-size figure needs means
    // it was shrunk. It also guards the roomy row, which must not shrink without need.
    QCOMPARE(value->width() < full, shrunk);
}

void tst_ConsoleKit::textLabelNeverReadsMarkup()
{
    // A server's error text must show as written, tags and entities included.
    const QString serverText = QStringLiteral("<b>bold</b> &amp; <a href='x'>link</a>");
    ConsoleBannerBar banner(QStringLiteral("exclamationmark.triangle.fill"),
                            ConsoleTheme::crimson(), serverText);
    auto* text = banner.findChild<ConsoleTextLabel*>(QStringLiteral("bannerText"));

    QCOMPARE(text->text(), serverText);
    QCOMPARE(text->accessibleName(), serverText);
    // Measures the text with its tags and entities as plain characters. A label that took them for
    // markup would be laid out for the few words between them and come out much narrower. Rounding
    // down allows for the hint being a whole number.
    const QFontMetricsF metrics(text->font());
    QVERIFY2(text->sizeHint().width() >= qFloor(metrics.horizontalAdvance(serverText)),
             "the label measures less than the literal text, as if it had read markup");
}

void tst_ConsoleKit::backdropThreadsStartEveryTenPoints_data()
{
    QTest::addColumn<qreal>("height");
    QTest::addColumn<QList<qreal>>("lightStarts");
    QTest::addColumn<QList<qreal>>("darkStarts");

    // The rows fit one rule: a light thread starts at -10 and then each 10 points, as long as the
    // start is below the height plus 10, and a dark one follows 5 points after each. For 40 the
    // last light start is 40, as 50 is not below 50, and its dark partner stands at 45.
    QTest::newRow("canvas 40 high")
        << 40.0 << QList<qreal>{-10, 0, 10, 20, 30, 40} << QList<qreal>{-5, 5, 15, 25, 35, 45};
    QTest::newRow("canvas with no height") << 0.0 << QList<qreal>{-10, 0} << QList<qreal>{-5, 5};
    QTest::newRow("height just below the first start")
        << -19.0 << QList<qreal>{-10} << QList<qreal>{-5};
    QTest::newRow("height that leaves nothing to draw")
        << -20.0 << QList<qreal>{} << QList<qreal>{};
}

void tst_ConsoleKit::backdropThreadsStartEveryTenPoints()
{
    QFETCH(qreal, height);
    QFETCH(QList<qreal>, lightStarts);
    QFETCH(QList<qreal>, darkStarts);

    // The width is of no matter for the starts, so one width serves all rows. Light and dark lists
    // are compared apart, which also checks that each light thread has its dark partner.
    const auto lines = AramidWeaveBackdrop::lines(QSizeF(258, height), ConsoleAppearance::dark);

    QCOMPARE(startsOf(lines, 0), lightStarts);
    QCOMPARE(startsOf(lines, 1), darkStarts);
}

void tst_ConsoleKit::backdropThreadFallsAQuarterOfTheWidth()
{
    const auto lines = AramidWeaveBackdrop::lines(QSizeF(100, 40), ConsoleAppearance::light);

    QVERIFY(!lines.isEmpty());
    // Each thread runs across the full width from x = 0 and ends a quarter of the width lower than
    // it began: 100 / 4 = 25. Light and dark threads are parallel.
    for (const AramidWeaveBackdrop::Line& thread : lines) {
        QCOMPARE(thread.line.x1(), 0.0);
        QCOMPARE(thread.line.x2(), 100.0);
        QCOMPARE(thread.line.y2() - thread.line.y1(), 25.0);
    }
    // Light threads are white, dark ones black, at the light scheme's opacities.
    QCOMPARE(lines.at(0).color, QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.028f));
    QCOMPARE(lines.at(1).color, QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.022f));
}

void tst_ConsoleKit::backdropWeaveIsEveryThreadDrawn_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("pixelRatio");

    QTest::newRow("the rail of the default window") << QSize(258, 920) << 1.0;
    QTest::newRow("twice the pixels") << QSize(258, 920) << 2.0;
    // Threads repeat each 10 points, which is 10 pixels at a ratio of 1 and 20 at a ratio of 2. At
    // 1.25 it is 12.5 pixels, no whole number of rows, so no row could be copied from another.
    QTest::newRow("a pixel and a quarter: drawn whole") << QSize(258, 700) << 1.25;
    // Across 258 points a thread falls 64.5, more than the 60 points of this canvas, so there is
    // no room for rows below the first full pattern.
    QTest::newRow("shorter than the first repeat") << QSize(258, 60) << 1.0;
    QTest::newRow("wide and short") << QSize(900, 300) << 1.0;
}

// Rows copied from 10 points up are the rows that drawing every thread gives.
void tst_ConsoleKit::backdropWeaveIsEveryThreadDrawn()
{
    QFETCH(QSize, size);
    QFETCH(qreal, pixelRatio);

    for (const ConsoleAppearance appearance : {ConsoleAppearance::light, ConsoleAppearance::dark}) {
        const QImage weave = AramidWeaveBackdrop::weave(size, pixelRatio, appearance);
        // The weave's size is in pixels, so the reference takes it as it is. Its ratio has to be
        // set before painting begins, so that the painter works in points as the weave does.
        QImage drawn(weave.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(pixelRatio);
        drawn.fill(Qt::transparent);
        {
            // The painter has its own block so that it ends before the pixels are read.
            // Antialiasing, pen width and flat caps are part of what is compared: another setting
            // here would change pixels along each thread.
            QPainter painter(&drawn);
            painter.setRenderHint(QPainter::Antialiasing);
            for (const AramidWeaveBackdrop::Line& thread :
                 AramidWeaveBackdrop::lines(QSizeF(size), appearance)) {
                painter.setPen(QPen(thread.color, 1.0, Qt::SolidLine, Qt::FlatCap));
                painter.drawLine(thread.line);
            }
        }
        QCOMPARE(weave.devicePixelRatio(), pixelRatio);
        // Goes over the whole image and stops at the first pixel that differs, naming its place.
        // No tolerance is allowed, so a copied row has to match a drawn one exactly.
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (weave.pixel(x, y) != drawn.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("pixel %1, %2 differs").arg(x).arg(y)));
    }
}

void tst_ConsoleKit::borderedPlateFollowsTheAppearance_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// A plate built under one appearance shows the other's surface once the desktop switches.
void tst_ConsoleKit::borderedPlateFollowsTheAppearance()
{
    QFETCH(bool, dark);

    // The palette belongs to the whole application. It is put back before the check at the end,
    // because a failing QCOMPARE returns from the function at once and would leave the later tests
    // with the wrong appearance.
    const QPalette original = QApplication::palette();
    QApplication::setPalette(
        ConsoleLook::palette(dark ? ConsoleAppearance::light : ConsoleAppearance::dark));
    ConsoleBorderedPlate plate(ConsoleTheme::surfaceRecessed(), 6.0);
    plate.resize(80, 40);
    QApplication::setPalette(
        ConsoleLook::palette(dark ? ConsoleAppearance::dark : ConsoleAppearance::light));
    // The colour is resolved while the new appearance is in force; after the old palette is back
    // it could give another value. The pixel at 40, 20 is the middle of the 80 by 40 plate, clear
    // of border and rounded corners.
    const QColor fill = ConsoleTheme::surfaceRecessed().resolved();
    const QColor centre = plate.grab().toImage().pixelColor(40, 20);
    QApplication::setPalette(original);

    QCOMPARE(centre.rgb(), fill.rgb());
}

void tst_ConsoleKit::prominentTitleReadsOnItsTint_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("whiteTitle");

    // Contrast ratios of the blue fill (WCAG): dark appearance 1:2.3 against white, 1:8.4
    // against the near black; light appearance 1:5.9 against white, 1:3.2 against the black.
    QTest::newRow("bright blue of the dark appearance") << true << false;
    QTest::newRow("deep blue of the light appearance") << false << true;
}

void tst_ConsoleKit::prominentTitleReadsOnItsTint()
{
    QFETCH(bool, dark);
    QFETCH(bool, whiteTitle);

    const QPalette original = QApplication::palette();
    QApplication::setPalette(
        ConsoleLook::palette(dark ? ConsoleAppearance::dark : ConsoleAppearance::light));
    ConsoleProminentButton button(QStringLiteral("Render"), ConsoleTheme::electricBlue());
    // Read while the chosen palette is in force, since the fill, and with it the better title
    // colour, changes with the appearance. The palette goes back before the check, which may leave
    // the function.
    const QColor title = button.titleColor();
    QApplication::setPalette(original);
    QCOMPARE(title == QColor(Qt::white), whiteTitle);
}

// "Contract & Black-Scholes-Merton Parameters" in a narrow card: three lines, each of whole
// words, and the label never narrower than its widest word.
void tst_ConsoleKit::titlesBreakOnlyBetweenWords()
{
    const QString title = QStringLiteral("Contract & Black-Scholes-Merton Parameters");
    ConsoleTextLabel label(title, ConsoleFont::panelTitle(), ConsoleTheme::primaryInk());
    label.setBreaksOnlyBetweenWords(true);
    const QFontMetricsF metrics(label.font());
    // Rounded up, because a width in whole points that is a fraction short would already break the
    // word.
    const int widestWord =
        int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Black-Scholes-Merton"))));
    QCOMPARE(label.minimumSizeHint().width(), widestWord);
    // Turns a height back into a number of lines: n lines are one line's height and n - 1
    // spacings. With a height of 16 and a spacing of 18, 52 points give 36 / 18 + 1 = 3.
    const auto lines = [&](int width) {
        return qRound((label.heightForWidth(width) - metrics.height()) / metrics.lineSpacing()) + 1;
    };
    // One point more than the widest word leaves no room for a neighbour on its line, so the words
    // before it and the word after it each get a line of their own.
    QCOMPARE(lines(widestWord + 1), 3);
}

void tst_ConsoleKit::segmentSizes_data()
{
    QTest::addColumn<ConsoleSegmentedTabStrip::Size>("size");
    QTest::addColumn<qreal>("titlePoints");
    QTest::addColumn<int>("horizontalInset");
    QTest::addColumn<int>("verticalInset");
    QTest::newRow("screen tabs") << ConsoleSegmentedTabStrip::Size::regular << 13.0 << 12 << 6;
    QTest::newRow("camera presets") << ConsoleSegmentedTabStrip::Size::compact << 12.0 << 10 << 5;
}

// The surface's camera presets are the kit's strip in its compact size.
void tst_ConsoleKit::segmentSizes()
{
    QFETCH(ConsoleSegmentedTabStrip::Size, size);
    QFETCH(qreal, titlePoints);
    QFETCH(int, horizontalInset);
    QFETCH(int, verticalInset);
    ConsoleSegmentedTabStrip strip;
    // The size is set while the strip is empty, so the tab added after it has to take the size
    // over from the strip.
    strip.setSize(size);
    strip.setTabs({{QStringLiteral("iso"), QStringLiteral("Isometric 3D"), QString()}});
    ConsoleSegmentedTabButton* button = strip.buttonFor(QStringLiteral("iso"));
    QVERIFY(button);
    const QFontMetricsF title(ConsoleFont::system(titlePoints, QFont::Medium));
    // The button's size is worked out from the table: insets on both sides plus the title in the
    // given font, rounded up. A compact title 80.4 points wide gives 20 + 80.4, so 101.
    QCOMPARE(button->sizeHint(),
             QSize(int(std::ceil(2 * horizontalInset + title.horizontalAdvance(button->title()))),
                   int(std::ceil(2 * verticalInset + title.height()))));
}

void tst_ConsoleKit::controlBoundariesStandOutFromTheirCard_data()
{
    QTest::addColumn<ConsoleAppearance>("appearance");
    QTest::addColumn<QString>("control");
    for (const auto appearance : {ConsoleAppearance::light, ConsoleAppearance::dark}) {
        const char* name = appearance == ConsoleAppearance::dark ? "dark" : "light";
        // Two appearances times four controls make eight rows, named like "dark, check box". The
        // test picks its branch by these strings; whatever is neither the text field nor the check
        // box is treated as a slider.
        for (const char* control : {"text field", "check box", "slider groove", "slider handle"})
            QTest::addRow("%s, %s", name, control) << appearance << QString::fromLatin1(control);
    }
}

void tst_ConsoleKit::longBadgeGivesWayBeforeTheTitle_data()
{
    QTest::addColumn<QString>("classification");
    QTest::addColumn<int>("width");
    const QString words =
        QStringLiteral("Observed and modeled research interpretation ").repeated(5).trimmed();
    const QString snakeCase =
        QStringLiteral("Symbolic_research_only_not_investment_advice_for_any_account");
    QTest::newRow("200 characters of words") << words << 760;
    QTest::newRow("snake_case, one long word") << snakeCase << 760;
    // The same text without a space in a smaller card. There is no place between words to cut at,
    // so the badge has to be able to cut anywhere.
    QTest::newRow("snake_case in the narrowest window's card") << snakeCase << 560;
}

// A service's classification, however long and whether or not it has spaces: the badge elides
// within its share of the header (at any character) and the title stays whole beside it.
void tst_ConsoleKit::longBadgeGivesWayBeforeTheTitle()
{
    QFETCH(QString, classification);
    QFETCH(int, width);
    ConsolePanelCard card(QStringLiteral("SPY \u00b7 Research Interpretation"), QString(),
                          classification, ConsoleTheme::electricBlue());
    card.resize(width, 200);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    auto* title = card.findChild<ConsoleTextLabel*>(QStringLiteral("panelTitle"));
    auto* badge = card.findChild<ConsoleBadge*>(QStringLiteral("panelBadge"));
    QVERIFY(title && badge);
    QVERIFY2(title->showsWholeText(title->width()), qPrintable(QString::number(title->width())));
    // The badge may take up to 40 % of the card: 304 points of 760 and 224 of 560. The rest is
    // left for the title, which is checked to be whole just before.
    QVERIFY2(badge->width() <= width * 0.4, qPrintable(QString::number(badge->width())));
    QVERIFY(badge->geometry().left() > title->geometry().right());
    QVERIFY(badge->geometry().right() < card.width());
    // The long text must not force the card wider either. If the minimum width grew with it, a
    // layout would stretch the card instead of letting the badge be cut.
    QVERIFY(card.minimumSizeHint().width() <= width);
    QCOMPARE(shownToolTip(*badge), classification);
}

// WCAG 1.4.11: the boundary that identifies a control has at least 3:1 against its card. The
// brightest step along a line across the boundary is measured on what is painted.
void tst_ConsoleKit::controlBoundariesStandOutFromTheirCard()
{
    QFETCH(ConsoleAppearance, appearance);
    QFETCH(QString, control);
    const QPalette before = QApplication::palette();
    // Puts the palette back on each way out of the test. QCOMPARE and QVERIFY return from the
    // function when they fail, so a plain call at the end could be skipped.
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    QApplication::setPalette(ConsoleLook::palette(appearance));

    // Declared before the card, so it is destroyed after the card and the control inside.
    // setStyle() doesn't take ownership, and the control must not outlive the style it uses.
    ConsoleStyle style;
    ConsolePanelCard card;
    card.resize(420, 220);
    const QRect place(60, 90, 220, 28);
    QWidget* widget = nullptr;
    QLineF scan;
    if (control == u"text field") {
        auto* field = new QLineEdit(QStringLiteral("142"), &card);
        widget = field;
        // A short line across the left edge of the field at half its height, from 3 points outside
        // to 4 inside, so that both the card and the border lie on it.
        scan = QLineF(place.left() - 3, place.center().y(), place.left() + 4, place.center().y());
    } else if (control == u"check box") {
        auto* box = new QCheckBox(QStringLiteral("Cross-Section"), &card);
        box->setStyle(&style);
        QStyleOptionButton option;
        option.initFrom(box);
        // The style answers in the control's own coordinates. Moving the rectangle by the
        // control's place turns it into card coordinates, the ones the scan line and the grabbed
        // image use.
        const QRect indicator = style.subElementRect(QStyle::SE_CheckBoxIndicator, &option, box)
                                    .translated(place.topLeft());
        widget = box;
        scan = QLineF(indicator.left() - 2, indicator.center().y(), indicator.center().x(),
                      indicator.center().y());
    } else {
        auto* slider = new QSlider(Qt::Horizontal, &card);
        slider->setRange(0, 27);
        // At 0 the handle stands at the left end, so the scan near the right end crosses the bare
        // groove. At 14 of 27 the handle is near the middle and can be scanned across its left
        // edge.
        slider->setValue(control == u"slider groove" ? 0 : 14);
        slider->setStyle(&style);
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = Qt::Horizontal;
        option.minimum = 0;
        option.maximum = 27;
        option.sliderPosition = option.sliderValue = slider->value();
        // The slider has not been given its geometry yet, so the option gets the size it will
        // have. Groove and handle are then where they will be painted.
        option.rect = QRect(QPoint(), place.size());
        const QRect groove =
            style.subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider)
                .translated(place.topLeft());
        const QRect handle =
            style.subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
                .translated(place.topLeft());
        widget = slider;
        scan = control == u"slider groove" ? QLineF(groove.right() - 8, groove.top() - 2,
                                                    groove.right() - 8, groove.bottom() + 2)
                                           : QLineF(handle.left() - 2, handle.center().y(),
                                                    handle.center().x(), handle.center().y());
    }
    widget->setStyle(&style);
    widget->setGeometry(place);
    const QImage image = card.grab().toImage();
    // A point below and to the left of the control, where just the card is painted. The next check
    // makes sure of it by comparing it with the card's surface colour.
    const QColor cardColor = image.pixelColor(30, 190);
    QCOMPARE(cardColor.rgb(), ConsoleTheme::surfacePrimary().resolved().rgb());
    double strongest = 0;
    for (qreal t = 0; t <= 1.0; t += 1.0 / std::max(1.0, scan.length())) {
        const QPoint at = scan.pointAt(t).toPoint();
        strongest = std::max(strongest, wcagContrast(image.pixelColor(at), cardColor));
    }
    QVERIFY2(strongest >= 3.0, qPrintable(QStringLiteral("%1: %2:1").arg(control).arg(strongest)));
}

void tst_ConsoleKit::borderedButtonsLeaveRoomBesideTheirTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("long title") << QStringLiteral("Compare Scenario A vs B");
    QTest::newRow("short title") << QStringLiteral("Reset");
}

void tst_ConsoleKit::borderedButtonsLeaveRoomBesideTheirTitle()
{
    QFETCH(QString, title);
    ConsoleStyle style;
    QPushButton button(title);
    button.setStyle(&style);
    button.setFont(ConsoleFont::control());
    const int titleWidth = button.fontMetrics().horizontalAdvance(title);
    const int frame = style.pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    // Half of what the button is wider than its title, less the frame, is the clear room on each
    // side. A button 120 wide with a title of 90 and a frame of 2 leaves 15 - 2 = 13, which
    // passes.
    QVERIFY2((button.sizeHint().width() - titleWidth) / 2 - frame >= 8,
             qPrintable(QStringLiteral("%1 wide for a title of %2")
                            .arg(button.sizeHint().width())
                            .arg(titleWidth)));
}

void tst_ConsoleKit::bannerShapes_data()
{
    QTest::addColumn<ConsoleBannerBar::Shape>("shape");
    QTest::addColumn<int>("inset");
    QTest::addColumn<bool>("cornerWashed");
    QTest::newRow("bar: the wash fills the whole bar")
        << ConsoleBannerBar::Shape::bar << 20 << true;
    QTest::newRow("card: rounded, inset all round") << ConsoleBannerBar::Shape::card << 12 << false;
}

// The account screen's notices are the kit's banner in its card shape, not a copy of it.
void tst_ConsoleKit::bannerShapes()
{
    QFETCH(ConsoleBannerBar::Shape, shape);
    QFETCH(int, inset);
    QFETCH(bool, cornerWashed);
    ConsoleBannerBar banner(QStringLiteral("checkmark.circle.fill"), ConsoleTheme::emerald(),
                            QStringLiteral("Signed out of Yarvo Console."));
    banner.setShape(shape);
    banner.resize(400, 60);
    QCOMPARE(banner.layout()->contentsMargins().left(), inset);
    QImage image(banner.size(), QImage::Format_ARGB32_Premultiplied);
    // Starts from full transparency, so that a pixel with any alpha was painted by the banner.
    image.fill(Qt::transparent);
    // The flags leave out DrawWindowBackground. With it the window's own background would fill the
    // corners, and the card's rounded corner could not be told from the bar's square one.
    banner.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(image.pixelColor(0, 0).alpha() > 0, cornerWashed);
    QVERIFY(image.pixelColor(200, 2).alpha() > 0); // the wash along the top edge
}

// A badge that elides keeps its first word in sight and the whole text in its tool tip.
void tst_ConsoleKit::elidingBadgeKeepsItsFirstWord()
{
    ConsoleBadge badge(QStringLiteral("Mendro \u00b7 Student-t GARCH"), ConsoleTheme::signalCyan());
    QCOMPARE(badge.minimumSizeHint(), badge.sizeHint()); // a plain badge takes its text's width
    badge.setElidesText(true);
    QCOMPARE(shownToolTip(badge), QStringLiteral("Mendro \u00b7 Student-t GARCH"));
    ConsoleBadge firstWordOnly(QStringLiteral("Mendro\u2026"), ConsoleTheme::signalCyan());
    // When the badge may elide, its least width is that of a badge holding the first word and an
    // ellipsis. A layout can squeeze it that far, and no further.
    QCOMPARE(badge.minimumSizeHint(), firstWordOnly.sizeHint());
    QVERIFY(badge.minimumSizeHint().width() < badge.sizeHint().width());
    // A text of one word has nothing to leave out, so its first word comes back without an
    // ellipsis.
    QCOMPARE(ConsoleElision::firstWord(QStringLiteral("Bundled")), QStringLiteral("Bundled"));
}

void tst_ConsoleKit::elisionEndsAfterAWholeWord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fits"); // the longest start of the text that must fit the width
    QTest::addColumn<QString>("cut");
    const QString reason =
        QStringLiteral("21d E[\u03c3]: \u2014 (garch_t8's fit did not converge)");
    QTest::newRow("a cut inside a word goes back to the word before it")
        << reason << QStringLiteral("21d E[\u03c3]: \u2014 (garch_t8's fit did not c")
        << QStringLiteral("21d E[\u03c3]: \u2014 (garch_t8's fit did not\u2026");
    QTest::newRow("a cut at a space keeps the whole word before it")
        << reason << QStringLiteral("21d E[\u03c3]: \u2014 (garch_t8's fit did")
        << QStringLiteral("21d E[\u03c3]: \u2014 (garch_t8's fit did\u2026");
    // The text and the part that fits are the same, so nothing is cut and no ellipsis is added,
    // even though the width would also hold one.
    QTest::newRow("a text that fits is left whole") << reason << reason << reason;
    // One long word has no word to go back to: it is cut where the width ends.
    QTest::newRow("one long word is cut where the width ends")
        << QStringLiteral("nimbo_production_estimator_chain") << QStringLiteral("nimbo_produ")
        << QStringLiteral("nimbo_produ\u2026");
}

// Text cut short ends with "…" after its last whole word that fits, never in the middle of one.
void tst_ConsoleKit::elisionEndsAfterAWholeWord()
{
    QFETCH(QString, text);
    QFETCH(QString, fits);
    QFETCH(QString, cut);
    // Measured with the same font metrics as are handed to the function, so the cut depends on the
    // text and not on which font the system supplies.
    const QFontMetricsF metrics(ConsoleFont::numericReadout());
    // The width of the start that fits and the ellipsis, and less than the next character more.
    const qreal width = metrics.horizontalAdvance(fits + QChar(0x2026)) + 0.5;
    QCOMPARE(ConsoleElision::atWord(text, metrics, width), cut);
}

void tst_ConsoleKit::wrappedLineKeepsItsFirstLetterInView_data()
{
    QTest::addColumn<Qt::Alignment>("alignment");
    QTest::newRow("aligned right") << Qt::Alignment(Qt::AlignRight | Qt::AlignTop);
    QTest::newRow("centred") << Qt::Alignment(Qt::AlignHCenter | Qt::AlignTop);
}

// A value wrapped in an inspector row, aligned right: its first line, broken at a space, starts
// inside the label, its first letter whole, however narrow the room beside that space.
void tst_ConsoleKit::wrappedLineKeepsItsFirstLetterInView()
{
    QFETCH(Qt::Alignment, alignment);
    const QString first =
        QStringLiteral("PANEL242 \u00b7 GOOG + SPY simulated panel; forecast cards");
    ConsoleTextLabel label(first + QStringLiteral(" for SPY (bundled fixture)"),
                           ConsoleFont::numericReadout(), ConsoleTheme::primaryInk());
    label.setAlignment(alignment);
    const QFontMetricsF metrics(label.font());
    // Room for the first line and two points more, not for the space it breaks at.
    const int width = int(std::ceil(metrics.horizontalAdvance(first))) + 2;
    // Makes sure of the case at hand: the first line fits, but the space it breaks at does not. If
    // the space fitted as well, the test would not touch the difficult case.
    QVERIFY(metrics.horizontalAdvance(first + u' ') > width);
    label.resize(width, label.heightForWidth(width));
    const QImage image = label.grab().toImage();
    // The bottom left corner is free of ink, because the second line is shorter than the first and
    // is set to the right or centred. It stands for the background in the comparisons below.
    const QColor background = image.pixelColor(0, image.height() - 1);
    // Tells whether a column of the image has ink within the height of the first line. The three
    // channel differences are added and must exceed 60, so a faint trace of antialiasing doesn't
    // count, while 21 in each channel, 63 in all, does.
    const auto inked = [&](int x) {
        for (int y = 0; y < int(metrics.height()); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - background.red()) +
                    std::abs(pixel.green() - background.green()) +
                    std::abs(pixel.blue() - background.blue()) >
                60)
                return true;
        }
        return false;
    };
    // The first letter stands clear of the leading edge; the line reaches the trailing one.
    QVERIFY2(!inked(0), "the first line starts beyond the label's leading edge");
    // Just for right alignment, as a centred line leaves part of its spare room at this edge.
    // Three columns are tried because the ink of the last letter may end a little short of the
    // width measured for it.
    if (alignment & Qt::AlignRight)
        QVERIFY(inked(width - 3) || inked(width - 4) || inked(width - 5));
}

// A one-line text whose words stay whole (a saved snapshot's note), cut short, shows the words
// that fit and "…", never part of a word; the tool tip holds it whole.
void tst_ConsoleKit::labelKeepingWordsWholeCutsAfterAWord()
{
    const QString text = QStringLiteral(
        "Nimbo Production Forecast: garch_t8's fit did not converge, so the forecast "
        "shown is Gaussian GARCH's.");
    // Room that ends inside "converge".
    const QFontMetricsF metrics(ConsoleFont::numericReadout());
    // Wide enough for the text up to a point inside a word, with the ellipsis. A cut by characters
    // would show that half word; a cut by words has to go back to the one before.
    const int width = int(std::ceil(metrics.horizontalAdvance(
        QStringLiteral("Nimbo Production Forecast: garch_t8's fit did not conv\u2026"))));
    ConsoleTextLabel label(text, ConsoleFont::numericReadout(), ConsoleTheme::primaryInk());
    label.setMaximumLineCount(1);
    label.setBreaksOnlyBetweenWords(true);
    label.resize(width, label.sizeHint().height());
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QVERIFY(label.isTruncated());
    QCOMPARE(shownToolTip(label), text);
    // The whole words that fit, counted one by one.
    const QStringList words = text.split(u' ');
    QString expected;
    // Adds one word at a time, each time measured with its ellipsis, and keeps the last start that
    // fits. It finds the cut independently of the label, and the literal after the loop pins down
    // what it has to be.
    for (qsizetype count = 1; count <= words.size(); ++count) {
        const QString start = words.mid(0, count).join(u' ') + QChar(0x2026);
        if (metrics.horizontalAdvance(start) > width)
            break;
        expected = start;
    }
    QCOMPARE(expected, QStringLiteral("Nimbo Production Forecast: garch_t8's fit did not\u2026"));
    // A label that is given the shortened text outright. It has the same font, colour and size, so
    // if the first label cuts correctly the two images are equal pixel by pixel.
    ConsoleTextLabel reference(expected, label.font(), ConsoleTheme::primaryInk());
    reference.setMaximumLineCount(1);
    reference.resize(label.size());
    reference.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reference));
    QCOMPARE(label.grab().toImage(), reference.grab().toImage());
}

void tst_ConsoleKit::menuArrowSitsInsideItsButton_data()
{
    QTest::addColumn<ConsoleAppearance>("appearance");
    QTest::newRow("light") << ConsoleAppearance::light;
    QTest::newRow("dark") << ConsoleAppearance::dark;
}

// An export button that opens a menu draws its arrow inside its own trailing edge, beside its
// title, and nothing over its corner (Fusion's arrow sits on the button's corner and frame).
void tst_ConsoleKit::menuArrowSitsInsideItsButton()
{
    QFETCH(ConsoleAppearance, appearance);
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    QApplication::setPalette(ConsoleLook::palette(appearance));
    ConsoleStyle style;
    // Makes the same button with or without a menu, so that any difference between two of them
    // comes from the menu. The menu is a child of the button and goes with it; the button belongs
    // to the returned pointer. The style was declared earlier and so outlives both.
    const auto button = [&style](bool withMenu) {
        auto* made = new QToolButton;
        made->setStyle(&style);
        made->setText(QStringLiteral("Export"));
        made->setToolButtonStyle(Qt::ToolButtonTextOnly);
        if (withMenu) {
            made->setPopupMode(QToolButton::InstantPopup);
            auto* menu = new QMenu(made);
            menu->addAction(QStringLiteral("Export JSON Research Record\u2026"));
            made->setMenu(menu);
        }
        return std::unique_ptr<QToolButton>(made);
    };
    const auto withMenu = button(true);
    const auto plain = button(false);
    // Room for the arrow, beside a title as wide as before.
    QCOMPARE(withMenu->sizeHint().width(), plain->sizeHint().width() + ConsoleStyle::menuArrowRoom);

    const QSize size = withMenu->sizeHint();
    // Both buttons get the larger size, the one with room for the arrow, because the images can be
    // compared pixel by pixel only when they are equally large.
    withMenu->resize(size);
    plain->resize(size);
    const QImage drawn = withMenu->grab().toImage();
    const QImage bare = plain->grab().toImage();
    const QRect arrow = ConsoleStyle::menuArrowRect(withMenu->rect());
    // The arrow's rectangle has to keep two pixels away from the button's edges, so it can't touch
    // the frame.
    QVERIFY(withMenu->rect().adjusted(2, 2, -2, -2).contains(arrow));
    // Counts the pixels in the arrow's rectangle that differ from the bare button; each comparison
    // adds 0 or 1. More than four tell a drawn arrow from a stray pixel.
    int arrowPixels = 0;
    for (int y = arrow.top(); y <= arrow.bottom(); ++y)
        for (int x = arrow.left(); x <= arrow.right(); ++x)
            arrowPixels += drawn.pixel(x, y) != bare.pixel(x, y);
    QVERIFY2(arrowPixels > 4, "no arrow drawn in its place");
    // The corner and the frame beneath the arrow are the bare button's.
    for (int y = arrow.bottom() + 2; y < size.height(); ++y)
        for (int x = arrow.left() - 2; x < size.width(); ++x)
            QVERIFY2(drawn.pixel(x, y) == bare.pixel(x, y),
                     qPrintable(QStringLiteral("drawn over the corner at %1, %2").arg(x).arg(y)));
}

void tst_ConsoleKit::balancedGridFillsWholeRows_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("fitting");     // columns the width holds at the minimum column width
    QTest::addColumn<QList<int>>("rows"); // items per row, top to bottom

    // The expected rows follow from two steps: the rows needed are the items divided by the
    // fitting columns, rounded up, and the columns are the items divided by those rows, rounded
    // up. Six items where five fit need two rows, hence three columns; seven need two rows, hence
    // four columns and a last row of three.
    QTest::newRow("six tiles where five fit") << 6 << 5 << QList<int>{3, 3};
    QTest::newRow("six tiles where four fit") << 6 << 4 << QList<int>{3, 3};
    QTest::newRow("six tiles where six fit") << 6 << 6 << QList<int>{6};
    QTest::newRow("six tiles where two fit") << 6 << 2 << QList<int>{2, 2, 2};
    QTest::newRow("seven tiles where five fit: as even as it gets") << 7 << 5 << QList<int>{4, 3};
    QTest::newRow("four legs where three fit") << 4 << 3 << QList<int>{2, 2};
    QTest::newRow("one tile") << 1 << 5 << QList<int>{1};
    QTest::newRow("one column") << 6 << 1 << QList<int>{1, 1, 1, 1, 1, 1};
}

// Tiles spread evenly over the rows the width needs: never one tile alone on the last row when
// the rows could be whole.
void tst_ConsoleKit::balancedGridFillsWholeRows()
{
    QFETCH(int, items);
    QFETCH(int, fitting);
    QFETCH(QList<int>, rows);
    constexpr int columnWidth = 180;
    constexpr int spacing = 12;
    QWidget area;
    auto* grid = new ConsoleAdaptiveGridLayout(columnWidth, spacing, spacing, &area);
    grid->setBalancesRows(true);
    QList<QWidget*> tiles;
    for (int index = 0; index < items; ++index) {
        auto* tile = new QWidget(&area);
        tile->setFixedHeight(60);
        grid->addWidget(tile);
        tiles.append(tile);
    }
    // Room for `fitting` columns, short of one more.
    const int width = fitting * columnWidth + (fitting - 1) * spacing + columnWidth / 2;
    // For five fitting columns the width is 900 + 48 + 90 = 1038, while six would need 1080 + 60 =
    // 1140. Six tiles then stand three to a row, each (1038 - 24) / 3 = 338 points wide.
    area.resize(width, grid->heightForWidth(width));
    grid->setGeometry(area.rect());

    QList<int> counted;
    // No tile has this height, so the first one opens a row and the count is never added to an
    // empty list. After that a change of height opens the next row, which works because the tiles
    // are visited in the order they were added.
    int rowTop = -1;
    for (QWidget* tile : tiles) {
        if (tile->y() != rowTop) {
            counted.append(0);
            rowTop = tile->y();
        }
        ++counted.last();
    }
    QCOMPARE(counted, rows);
    // The columns share the whole width.
    QCOMPARE(tiles.first()->width(), (width - (rows.first() - 1) * spacing) / rows.first());
}

// A name cut to fit its room ends in "…" and shows whole as the label's tool tip, from the
// layout that first gives it its size on; a name that fits has no tool tip.
void tst_ConsoleKit::cutLabelShowsItsWholeTextAsToolTip_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("width");
    // Whether the name is cut depends on width and line count together: 120 points are too few for
    // it even on two lines, 900 are enough for one.
    QTest::addColumn<bool>("cut");

    QTest::newRow("one line, room to spare") << 1 << 900 << false;
    QTest::newRow("one line, cut") << 1 << 120 << true;
    QTest::newRow("two lines, room to spare") << 2 << 900 << false;
    QTest::newRow("two lines, cut") << 2 << 120 << true;
}

void tst_ConsoleKit::cutLabelShowsItsWholeTextAsToolTip()
{
    QFETCH(int, lines);
    QFETCH(int, width);
    QFETCH(bool, cut);
    const QString name = QStringLiteral(
        "GJR-GARCH(1,1) with Student-t innovations, leverage and a realised-variance anchor");
    // As a screen holds it: in a layout that gives it the room.
    QWidget holder;
    auto* column = new QVBoxLayout(&holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* label = new ConsoleTextLabel(name, ConsoleFont::body(), ConsoleTheme::primaryInk());
    label->setMaximumLineCount(lines);
    column->addWidget(label);
    column->addStretch(1);
    holder.resize(width, 200);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    QCOMPARE(label->isTruncated(), cut);
    // The tool tip is there exactly when the text is cut. A tool tip on a name that is whole would
    // just repeat what can be read.
    QCOMPARE(shownToolTip(*label), cut ? name : QString());

    // Room enough again: the tool tip goes with the cut.
    holder.resize(2000, 400);
    // The new width reaches the label through the layout. Delivering the pending request makes
    // sure the label has been sized again before it is asked whether it is cut.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QVERIFY(!label->isTruncated());
    QCOMPARE(shownToolTip(*label), QString());
}

void tst_ConsoleKit::menuItemsGetALetterOfTheirOwn_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("lettered");
    // An empty text stays empty and takes no letter, but keeps its place, so the result lines up
    // with the input item by item.
    QTest::newRow("each item its first initial")
        << QStringList{"New Intelligence Session", "", "Save Research Snapshot", "", "Quit"}
        << QStringList{"&New Intelligence Session", "", "&Save Research Snapshot", "", "&Quit"};
    QTest::newRow("an initial taken: the next free initial")
        << QStringList{"Export JSON Research Record\u2026", "Export Markdown Summary\u2026",
                       "Export CSV History && Steps\u2026"}
        << QStringList{"&Export JSON Research Record\u2026", "Export &Markdown Summary\u2026",
                       "Export &CSV History && Steps\u2026"};
    // Both words of the second item begin with the letter the first one took, so it moves on to
    // the next letter inside the word, a. The third has its initial taken too and gets h.
    QTest::newRow("every initial taken: another letter")
        << QStringList{"Save", "Save Snapshot", "Shelf"}
        << QStringList{"&Save", "S&ave Snapshot", "S&helf"};
    // Letters already marked in a text are reserved before the others are handed out. The first
    // item would want R, but the third brings it along, so the first gets e although it stands
    // earlier.
    QTest::newRow("a letter given by the text is kept, items without one give way")
        << QStringList{"Refresh", "Reload &Page", "&Refresh All"}
        << QStringList{"R&efresh", "Reload &Page", "&Refresh All"};
    QTest::newRow("a letter given twice: the later item gets another")
        << QStringList{"&Save", "&Snapshot"} << QStringList{"&Save", "S&napshot"};
    // A doubled ampersand is how a text shows one, so it is neither a mark nor a candidate, and it
    // comes back doubled.
    QTest::newRow("a shown ampersand is never a letter")
        << QStringList{"&& More", "History && Steps"}
        << QStringList{"&& &More", "&History && Steps"};
    QTest::newRow("a letter after punctuation starts a word")
        << QStringList{"Price", "(Beta) Price"} << QStringList{"&Price", "(&Beta) Price"};
    QTest::newRow("letters any keyboard types before others")
        << QStringList{"\u03c3 Volatility"} << QStringList{"\u03c3 &Volatility"};
    // Letters are compared without regard to case, so "a" finds its one letter taken by "A" and
    // stays as it is. A digit can serve as a letter too.
    QTest::newRow("nothing free: no letter")
        << QStringList{"A", "a", "1"} << QStringList{"&A", "a", "&1"};
}

// Each item of a menu gets a letter none of the others has: the initials of its words first,
// as KDE's menus give them.
void tst_ConsoleKit::menuItemsGetALetterOfTheirOwn()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, lettered);
    QCOMPARE(ConsoleMenuLetters::lettered(texts), lettered);
}

// The letters come with the items however a menu is built or renamed, and the letter typed in
// the open menu chooses its item.
void tst_ConsoleKit::aMenuItemIsChosenByItsLetter()
{
    // The rest of the test never asks for letters. It adds and renames actions as any menu would
    // and expects the marks to be there at once, before the menu has been opened.
    ConsoleMenuLetters::install();
    QWidget window;
    auto* button = new QToolButton(&window);
    auto* menu = new QMenu(button);
    QAction* json = menu->addAction(QStringLiteral("Export JSON\u2026"));
    QAction* markdown = menu->addAction(QStringLiteral("Export Markdown\u2026"));
    menu->addSeparator();
    // Added under one name and renamed afterwards. The new text has to get a letter as well, S,
    // since E and M are held by the two items above it.
    QAction* shelf = new QAction(QStringLiteral("Shelf"), menu);
    menu->addAction(shelf);
    shelf->setText(QStringLiteral("Save Snapshot to Session Shelf")); // renamed once added
    button->setMenu(menu);
    QCOMPARE(json->text(), QStringLiteral("&Export JSON\u2026"));
    QCOMPARE(markdown->text(), QStringLiteral("Export &Markdown\u2026"));
    QCOMPARE(shelf->text(), QStringLiteral("&Save Snapshot to Session Shelf"));
    // The action's icon text is derived from its text without the mark, so the ampersand must not
    // show up where that text is used.
    QCOMPARE(shelf->iconText(), QStringLiteral("Save Snapshot to Session Shelf"));

    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy chosen(shelf, &QAction::triggered);
    // popup() returns at once, unlike exec(), so the test can go on to press a key while the menu
    // is open.
    menu->popup(window.mapToGlobal(QPoint()));
    QTRY_COMPARE(QApplication::activePopupWidget(), menu);
    // Given no widget, Qt Test sends the key to whatever holds the keyboard, which is the open
    // menu checked for just above. The cast picks the overload for widgets, as a bare null pointer
    // would fit more than one.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_S);
    QCOMPARE(chosen.count(), 1);
    QTRY_VERIFY(!menu->isVisible());
}

void tst_ConsoleKit::fieldGivenTheKeyboardComesIntoViewWithItsLabel_data()
{
    // 2 puts the field just inside the view, with its label cut off above; -10 puts the field
    // itself partly above the edge.
    QTest::addColumn<int>("shift"); // where the field's top stands from the view's top edge
    QTest::addColumn<bool>("bannerShown");
    QTest::newRow("the label half above the view") << 2 << false;
    QTest::newRow("the field half above the view") << -10 << false;
    QTest::newRow("the label above the view, a banner on show") << 2 << true;
}

// The program gives the keyboard to a labelled field (a refused entry, the control a sheet or a
// banner gives it back to): the page scrolls it into view with the label over it, never leaving
// the label half under the bar above the page.
void tst_ConsoleKit::fieldGivenTheKeyboardComesIntoViewWithItsLabel()
{
    QFETCH(int, shift);
    QFETCH(bool, bannerShown);
    FieldPage page(true);
    page.banner->setVisible(bannerShown);
    QVERIFY(QTest::qWaitForWindowActive(&page.window));
    ConsoleNumberField* field = page.fields.at(6);
    // In the labelled fixture this is the group around label, field and refusal line. Its top is
    // the label's top, so bringing the group's top into view brings the label along.
    const QWidget* labelled = field->parentWidget();
    const QWidget* view = page.scroller->viewport();
    QScrollBar* bar = page.scroller->verticalScrollBar();
    // Scrolls by the distance between the field's top and the view's top, less the shift. With the
    // bar at 0, the field at 400, the view at 0 and a shift of 2 the value becomes 398 and the
    // field stands at 2.
    bar->setValue(bar->value() + page.inWindow(field).top() - page.inWindow(view).top() - shift);
    // Confirms that the label starts out above the view, so that the check further down can't pass
    // without any scrolling.
    QVERIFY(page.inWindow(labelled).top() < page.inWindow(view).top());

    field->setFocus(Qt::OtherFocusReason);
    // The scrolling is put off and doesn't happen within this call, which is why the check below
    // waits. The label has to reach the view's top edge or lower, and the field still has to end
    // above the tray.
    ConsoleBannerArea::keepInViewLater(*field);
    const auto described = [&] {
        return QStringLiteral("label from %1, field to %2; view from %3 to %4")
            .arg(page.inWindow(labelled).top())
            .arg(page.inWindow(field).bottom())
            .arg(page.inWindow(view).top())
            .arg(page.viewBottom());
    };
    QTRY_VERIFY2(page.inWindow(labelled).top() >= page.inWindow(view).top(),
                 qPrintable(described()));
    QVERIFY2(page.inWindow(field).bottom() < page.viewBottom(), qPrintable(described()));
}

// Supplies main(): it creates the application object and runs the slots of the class. The include
// after it brings in what moc writes for the class, needed here because Q_OBJECT stands in a
// source file and not in a header.
QTEST_MAIN(tst_ConsoleKit)
#include "tst_ConsoleKit.moc"
