#include "Design/ConsoleAppearance.h"
#include "Design/ConsoleBannerArea.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFocusRing.h"
#include "Design/ConsoleKeyboardHandoff.h"
#include "Design/ConsoleLayouts.h"
#include "Design/ConsoleLook.h"
#include "Design/ConsolePanelCard.h"
#include "Design/ConsoleProminentButton.h"
#include "Design/ConsoleScrollPage.h"
#include "Design/ConsoleSegmentedTabButton.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTheme.h"
#include "support/WcagContrast.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

// Keyboard focus as a user meets it: real Tab, arrow and mouse presses in a shown window, the
// console's focus ring looked at in what is painted.
namespace {

QList<ConsoleSegmentedTab> sections()
{
    return {{QStringLiteral("scenario"), QStringLiteral("Scenario & Inputs"), QString()},
            {QStringLiteral("surface"), QStringLiteral("3D Surface & Payoff"), QString()},
            {QStringLiteral("compare"), QStringLiteral("Compare & Greeks"), QString()},
            {QStringLiteral("legs"), QStringLiteral("Legs"), QString()}};
}

// A panel as the screens build them: a field, a tab strip, a blue button and a plain button,
// then a last field, in that tab order.
struct Panel
{
    Panel()
    {
        card.setObjectName(QStringLiteral("panel"));
        card.resize(760, 260);
        auto* column = new QVBoxLayout(card.contentArea());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        first = new QLineEdit(QStringLiteral("142"), card.contentArea());
        first->setObjectName(QStringLiteral("firstField"));
        column->addWidget(first);
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        strip =
            new ConsoleSegmentedTabStrip(sections(), QStringLiteral("surface"), card.contentArea());
        strip->setObjectName(QStringLiteral("sectionPicker"));
        row->addWidget(strip);
        prominent = new ConsoleProminentButton(QStringLiteral("Render Server Surface"),
                                               ConsoleTheme::electricBlue(), card.contentArea());
        prominent->setObjectName(QStringLiteral("renderButton"));
        row->addWidget(prominent);
        plain = new QPushButton(QStringLiteral("Reset Scenario B"), card.contentArea());
        plain->setObjectName(QStringLiteral("resetButton"));
        row->addWidget(plain);
        row->addStretch(1);
        column->addLayout(row);
        last = new QLineEdit(QStringLiteral("45"), card.contentArea());
        last->setObjectName(QStringLiteral("lastField"));
        column->addWidget(last);
        card.show();
        QApplication::setActiveWindow(&card);
    }

    ConsoleFocusRing* ring() const { return ConsoleFocusRing::of(&card); }

    ConsolePanelCard card;
    QLineEdit* first;
    ConsoleSegmentedTabStrip* strip;
    ConsoleProminentButton* prominent;
    QPushButton* plain;
    QLineEdit* last;
};

void pressTab(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
}

// Tab from the first field lands on the strip's selected tab, which gets the ring.
QWidget* tabOntoTheStrip(Panel& panel)
{
    panel.first->setFocus(Qt::MouseFocusReason);
    pressTab();
    return panel.strip->buttonFor(QStringLiteral("surface"));
}

// Hiding the first field moves every control below it up, as a banner that goes away does;
// true once `control` has moved.
bool moveTheControlsUp(Panel& panel, const QWidget* control)
{
    const QPoint before = control->mapTo(&panel.card, QPoint());
    panel.first->hide();
    return QTest::qWaitFor([&] { return control->mapTo(&panel.card, QPoint()) != before; });
}

// A screen as the laboratories build one: a bar with a run button over a content area that holds
// a section (a field and an apply button, which a command may replace), and a banner tray with a
// banner on show whose buttons follow the section in the tab chain.
struct SectionScreen
{
    SectionScreen()
    {
        auto* column = new QVBoxLayout(&window);
        auto* bar = new QWidget(&window);
        auto* barRow = new QHBoxLayout(bar);
        run = new QPushButton(QStringLiteral("Run"), bar);
        run->setObjectName(QStringLiteral("runButton"));
        barRow->addWidget(run);
        column->addWidget(bar);
        content = new QWidget(&window);
        content->setObjectName(QStringLiteral("content"));
        contentColumn = new QVBoxLayout(content);
        column->addWidget(content, 1);
        section = addSection(QStringLiteral("section"));
        auto* tray = new ConsoleBannerArea(&window);
        banner = new ConsoleBannerBar(QString(), ConsoleTheme::signalCyan(),
                                      QStringLiteral("The offline reference exhibit is shown."),
                                      &window);
        banner->setDetails(QStringLiteral("Connection refused"));
        banner->setDismissAction([this] { banner->hide(); });
        tray->addBanner(banner);
        // The tray's buttons come last, as before every Tab in the console.
        ConsoleFocus::settleTabOrder(window);
        window.resize(520, 360);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    // A section of a field and an apply button, named after `name`.
    QWidget* addSection(const QString& name)
    {
        auto* added = new QWidget(content);
        added->setObjectName(name);
        auto* row = new QVBoxLayout(added);
        auto* field = new QLineEdit(QStringLiteral("142"), added);
        field->setObjectName(name + QStringLiteral("Field"));
        row->addWidget(field);
        auto* apply = new QPushButton(QStringLiteral("Apply"), added);
        apply->setObjectName(name + QStringLiteral("Apply"));
        row->addWidget(apply);
        contentColumn->addWidget(added);
        added->show();
        return added;
    }

    QWidget* control(const QString& name) const { return window.findChild<QWidget*>(name); }

    QWidget window;
    QPushButton* run;
    QWidget* content;
    QVBoxLayout* contentColumn;
    QWidget* section;
    ConsoleBannerBar* banner;
};


// A screen with a button over a scrolling page of notes, tall enough to scroll several pages,
// with a control at its top when asked for: a button or a text field.
struct PageScreen
{
    explicit PageScreen(const QString& control)
    {
        auto* column = new QVBoxLayout(&window);
        before = new QPushButton(QStringLiteral("Export"), &window);
        before->setObjectName(QStringLiteral("before"));
        column->addWidget(before);
        page = new ConsoleScrollPage(&window);
        page->setObjectName(QStringLiteral("page"));
        page->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* notes = new QVBoxLayout(content);
        if (control == u"button")
            inside = new QPushButton(QStringLiteral("Show Details"), content);
        else if (control == u"text field")
            inside = new QLineEdit(QStringLiteral("142.5"), content);
        if (inside) {
            inside->setObjectName(QStringLiteral("inside"));
            notes->addWidget(inside);
        }
        for (int line = 0; line < 60; ++line)
            notes->addWidget(new QLabel(QStringLiteral("Limitation %1").arg(line + 1), content));
        last = new QLabel(QStringLiteral("Sample sizes and calibration"), content);
        notes->addWidget(last);
        page->setWidget(content);
        column->addWidget(page, 1);
        window.resize(420, 300);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    QScrollBar* bar() const { return page->verticalScrollBar(); }

    QWidget window;
    QPushButton* before;
    ConsoleScrollPage* page;
    QWidget* inside = nullptr;
    QLabel* last;
};
} // namespace

class tst_ConsoleFocus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ConsoleLook::install(); }

    void ringStandsOutAroundEveryKindOfControl_data();
    void ringStandsOutAroundEveryKindOfControl();
    void ringShowsForTheKeyboardOnly();
    void ringFollowsItsControlWhenTheLayoutMoves();
    void ringStaysOffAControlThatLostFocusWhenTheLayoutMoves_data();
    void ringStaysOffAControlThatLostFocusWhenTheLayoutMoves();
    void ringGoesWithItsControl_data();
    void ringGoesWithItsControl();
    void tabStripIsOneStopAndArrowsChooseTheTab();
    void arrowsStopAtTheEnds();
    void aPageReadsToItsEndByKeyboard_data();
    void aPageReadsToItsEndByKeyboard();
    void aPageOfNotesIsAStopWithTheRingInside();
    // Last: the handoff, once installed, watches every later test's focus.
    void keyboardTakenByTheProgramNeverLandsOnABanner_data();
    void keyboardTakenByTheProgramNeverLandsOnABanner();
    void bannerButtonsAreReadAsTheyStand();
    void aSheetGivesTheKeyboardBack_data();
    void aSheetGivesTheKeyboardBack();
};

void tst_ConsoleFocus::ringStandsOutAroundEveryKindOfControl_data()
{
    QTest::addColumn<ConsoleAppearance>("appearance");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("tabs"); // presses from the first field
    for (const auto appearance : {ConsoleAppearance::light, ConsoleAppearance::dark}) {
        const char* name = appearance == ConsoleAppearance::dark ? "dark" : "light";
        QTest::addRow("%s, tab strip", name) << appearance << QStringLiteral("surface") << 1;
        QTest::addRow("%s, blue button", name) << appearance << QStringLiteral("renderButton") << 2;
        QTest::addRow("%s, bordered button", name)
            << appearance << QStringLiteral("resetButton") << 3;
        QTest::addRow("%s, text field", name) << appearance << QStringLiteral("lastField") << 4;
    }
}

// WCAG 2.4.7 and 1.4.11: a ring around the focused control, clear of it by a point, whose
// colour stands out from the surface around it by at least 3:1, measured on what is painted;
// the same ring for every kind of control, in both appearances.
void tst_ConsoleFocus::ringStandsOutAroundEveryKindOfControl()
{
    QFETCH(ConsoleAppearance, appearance);
    QFETCH(QString, control);
    QFETCH(int, tabs);
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    QApplication::setPalette(ConsoleLook::palette(appearance));

    Panel panel;
    QVERIFY(QTest::qWaitForWindowActive(&panel.card));
    panel.first->setFocus(Qt::MouseFocusReason);
    for (int press = 0; press < tabs; ++press)
        pressTab();
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), control);
    QVERIFY(panel.ring() && panel.ring()->isVisible());
    QCOMPARE(panel.ring()->target(), focused);

    const QImage image = panel.card.grab().toImage();
    const QRect bounds(focused->mapTo(&panel.card, QPoint()), focused->size());
    const int middle = bounds.center().y();
    // The stroke covers the second and third pixel outside the control; the first is the gap.
    const QColor ring = image.pixelColor(bounds.left() - 2, middle);
    const QColor gap = image.pixelColor(bounds.left() - 1, middle);
    const QColor around = image.pixelColor(bounds.left() - 6, middle);
    QCOMPARE(ring.rgb(), ConsoleFocusRing::color().resolved().rgb());
    QVERIFY2(
        wcagContrast(ring, around) >= 3.0,
        qPrintable(QStringLiteral("%1:1 against the surface").arg(wcagContrast(ring, around))));
    QVERIFY2(wcagContrast(ring, gap) >= 3.0,
             qPrintable(QStringLiteral("%1:1 against the gap").arg(wcagContrast(ring, gap))));
    // The ring closes around the control: the same colour under it and to its right.
    QCOMPARE(image.pixelColor(bounds.center().x(), bounds.bottom() + 3).rgb(), ring.rgb());
    QCOMPARE(image.pixelColor(bounds.right() + 3, middle).rgb(), ring.rgb());
}

// As a browser's focus-visible rule: Tab shows the ring, a click hides it, and focus that a
// program moves keeps what was shown.
void tst_ConsoleFocus::ringShowsForTheKeyboardOnly()
{
    Panel panel;
    QVERIFY(QTest::qWaitForWindowActive(&panel.card));
    QTest::mouseClick(panel.first, Qt::LeftButton);
    QVERIFY(panel.first->hasFocus());
    QVERIFY(!panel.ring() || !panel.ring()->isVisible());

    pressTab();
    QVERIFY(panel.ring() && panel.ring()->isVisible());
    QCOMPARE(panel.ring()->target(), panel.strip->buttonFor(QStringLiteral("surface")));
    panel.last->setFocus(Qt::OtherFocusReason);
    QCOMPARE(panel.ring()->target(), panel.last);

    QTest::mouseClick(panel.plain, Qt::LeftButton);
    QVERIFY(!panel.ring()->isVisible());
    pressTab(Qt::ShiftModifier);
    QVERIFY(panel.ring()->isVisible());
    QCOMPARE(panel.ring()->target(), QApplication::focusWidget());
}

// A banner that appears above the controls moves them; the ring moves with the control it
// surrounds.
void tst_ConsoleFocus::ringFollowsItsControlWhenTheLayoutMoves()
{
    Panel panel;
    QVERIFY(QTest::qWaitForWindowActive(&panel.card));
    QWidget* tab = tabOntoTheStrip(panel);
    QCOMPARE(panel.ring()->target(), tab);

    QVERIFY(moveTheControlsUp(panel, tab));
    QVERIFY(panel.ring()->isVisible());
    QCOMPARE(panel.ring()->target(), tab);
    const QRect around = panel.ring()->geometry();
    QVERIFY(around.contains(QRect(tab->mapTo(&panel.card, QPoint()), tab->size())));
}

void tst_ConsoleFocus::ringStaysOffAControlThatLostFocusWhenTheLayoutMoves_data()
{
    QTest::addColumn<QString>("clicked");
    QTest::newRow("a click in a field") << QStringLiteral("lastField");
    QTest::newRow("a click on a button") << QStringLiteral("resetButton");
}

// After a click has ended keyboard navigation, the control that had the ring must not get it
// back when a banner or a reply moves the layout: the screen would show a ring on one control
// while the keys go to another.
void tst_ConsoleFocus::ringStaysOffAControlThatLostFocusWhenTheLayoutMoves()
{
    QFETCH(QString, clicked);
    Panel panel;
    QVERIFY(QTest::qWaitForWindowActive(&panel.card));
    QWidget* tab = tabOntoTheStrip(panel);
    QCOMPARE(panel.ring()->target(), tab);

    auto* control = panel.card.findChild<QWidget*>(clicked);
    QVERIFY(control);
    QTest::mouseClick(control, Qt::LeftButton);
    QVERIFY(!panel.ring()->isVisible());

    QVERIFY(moveTheControlsUp(panel, tab));
    panel.card.resize(panel.card.width() + 40, panel.card.height());
    QCoreApplication::processEvents();
    QVERIFY(!panel.ring()->isVisible());

    // Typing goes where the click put the focus, and the keyboard brings the ring back there.
    pressTab();
    QVERIFY(panel.ring()->isVisible());
    QCOMPARE(panel.ring()->target(), QApplication::focusWidget());
}

void tst_ConsoleFocus::ringGoesWithItsControl_data()
{
    QTest::addColumn<bool>("byKeyboard"); // how the last field got the focus
    QTest::addColumn<QString>("goes");    // "destroyed", "hidden" or "hidden by a tab"
    QTest::addColumn<bool>("ringAfter");
    // Qt hands the focus of a hidden control to the next one; that is keyboard focus only when
    // the user was using the keyboard.
    QTest::newRow("focused control destroyed") << true << QStringLiteral("destroyed") << false;
    QTest::newRow("focused control hidden") << true << QStringLiteral("hidden") << true;
    QTest::newRow("a click on a tab hides the focused control")
        << false << QStringLiteral("hidden by a tab") << false;
}

// The ring never stays painted where its control was: a control destroyed with its screen, or
// hidden with its page, takes the ring along; a ring that shows afterwards surrounds the
// control that holds the keyboard, and shows only when the user was using the keyboard.
void tst_ConsoleFocus::ringGoesWithItsControl()
{
    QFETCH(bool, byKeyboard);
    QFETCH(QString, goes);
    QFETCH(bool, ringAfter);
    Panel panel;
    QVERIFY(QTest::qWaitForWindowActive(&panel.card));
    QObject::connect(panel.strip, &ConsoleSegmentedTabStrip::tabActivated, panel.last,
                     &QWidget::hide);
    if (byKeyboard) {
        panel.plain->setFocus(Qt::MouseFocusReason);
        pressTab();
    } else {
        QTest::mouseClick(panel.last, Qt::LeftButton);
    }
    QCOMPARE(QApplication::focusWidget(), panel.last);
    QCOMPARE(panel.ring() && panel.ring()->isVisible(), byKeyboard);

    if (goes == u"destroyed") {
        delete panel.last;
    } else if (goes == u"hidden") {
        panel.last->hide();
    } else {
        QTest::mouseClick(panel.strip->buttonFor(QStringLiteral("compare")), Qt::LeftButton);
    }
    QCoreApplication::processEvents();

    ConsoleFocusRing* ring = panel.ring();
    const bool shown = ring && ring->isVisible();
    QCOMPARE(shown, ringAfter);
    if (shown) {
        QVERIFY(ring->target());
        QVERIFY(ring->target()->isVisible());
        QCOMPARE(ring->target(), QApplication::focusWidget());
    }
}

// A tab strip is one stop as a tab bar is: Tab lands on the selected tab, Left and Right move
// and select (the user's choice), and the next Tab leaves the strip.
void tst_ConsoleFocus::tabStripIsOneStopAndArrowsChooseTheTab()
{
    Panel panel;
    QVERIFY(QTest::qWaitForWindowActive(&panel.card));
    QSignalSpy activated(panel.strip, &ConsoleSegmentedTabStrip::tabActivated);
    panel.first->setFocus(Qt::MouseFocusReason);
    pressTab();
    QCOMPARE(QApplication::focusWidget(), panel.strip->buttonFor(QStringLiteral("surface")));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(panel.strip->selection(), QStringLiteral("compare"));
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.last().first().toString(), QStringLiteral("compare"));
    QCOMPARE(QApplication::focusWidget(), panel.strip->buttonFor(QStringLiteral("compare")));
    QCOMPARE(panel.ring()->target(), QApplication::focusWidget());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QCOMPARE(panel.strip->selection(), QStringLiteral("scenario"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QCOMPARE(panel.strip->selection(), QStringLiteral("legs"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(panel.strip->selection(), QStringLiteral("compare"));
    QCOMPARE(activated.count(), 4);

    // Tab leaves the strip for the next control; Shift+Tab comes back to the selected tab.
    pressTab();
    QCOMPARE(QApplication::focusWidget(), panel.prominent);
    pressTab(Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), panel.strip->buttonFor(QStringLiteral("compare")));
}

void tst_ConsoleFocus::arrowsStopAtTheEnds()
{
    Panel panel;
    QVERIFY(QTest::qWaitForWindowActive(&panel.card));
    panel.strip->setSelection(QStringLiteral("scenario"));
    QSignalSpy activated(panel.strip, &ConsoleSegmentedTabStrip::tabActivated);
    panel.first->setFocus(Qt::MouseFocusReason);
    pressTab();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(panel.strip->selection(), QStringLiteral("scenario"));
    QCOMPARE(activated.count(), 0);
    QCOMPARE(QApplication::focusWidget(), panel.strip->buttonFor(QStringLiteral("scenario")));
}

void tst_ConsoleFocus::aPageReadsToItsEndByKeyboard_data()
{
    QTest::addColumn<QString>("control"); // the control inside the page, if any
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("from"); // where the page stands: "top" or "end"
    // "top", "end", "down" (less than a page), "a page down", "up", "unmoved"
    QTest::addColumn<QString>("goes");
    const QList<std::tuple<const char*, int, int, const char*, const char*>> keys{
        {"End", Qt::Key_End, Qt::NoModifier, "top", "end"},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, "top", "end"},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, "top", "a page down"},
        {"Down", Qt::Key_Down, Qt::NoModifier, "top", "down"},
        {"Home", Qt::Key_Home, Qt::NoModifier, "end", "top"},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, "end", "top"},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, "end", "up"},
        {"Up", Qt::Key_Up, Qt::NoModifier, "end", "up"}};
    for (const auto& [name, key, modifiers, from, goes] : keys)
        QTest::addRow("the page itself, %s", name)
            << QString() << key << modifiers << QString::fromLatin1(from)
            << QString::fromLatin1(goes);
    // A button leaves the page keys to the page (its arrows move the keyboard, as Tab does).
    for (const auto& [name, key, modifiers, from, goes] : keys)
        if (key != Qt::Key_Down && key != Qt::Key_Up)
            QTest::addRow("a button inside, %s", name)
                << QStringLiteral("button") << key << modifiers << QString::fromLatin1(from)
                << QString::fromLatin1(goes);
    // A text field keeps Home, End and the arrows for its text.
    QTest::newRow("a text field inside, Page Down")
        << QStringLiteral("text field") << int(Qt::Key_PageDown) << int(Qt::NoModifier)
        << QStringLiteral("top") << QStringLiteral("a page down");
    QTest::newRow("a text field inside, Page Up")
        << QStringLiteral("text field") << int(Qt::Key_PageUp) << int(Qt::NoModifier)
        << QStringLiteral("end") << QStringLiteral("up");
    QTest::newRow("a text field inside, End")
        << QStringLiteral("text field") << int(Qt::Key_End) << int(Qt::NoModifier)
        << QStringLiteral("top") << QStringLiteral("unmoved");
}

// The page keys, Home, End and the arrows scroll a page from the page itself and from a control
// inside that leaves them unused; the keyboard stays where it was.
void tst_ConsoleFocus::aPageReadsToItsEndByKeyboard()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, from);
    QFETCH(QString, goes);
    PageScreen screen(control);
    QVERIFY(QTest::qWaitForWindowActive(&screen.window));
    QScrollBar* bar = screen.bar();
    QVERIFY2(bar->maximum() > 3 * bar->pageStep(), "the page must scroll several pages");
    screen.before->setFocus(Qt::MouseFocusReason);
    pressTab();
    QWidget* keyboard = control.isEmpty() ? screen.page : screen.inside;
    QCOMPARE(QApplication::focusWidget(), keyboard);
    bar->setValue(from == u"end" ? bar->maximum() : 0);
    const int start = bar->value();

    QTest::keyClick(keyboard, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const int moved = bar->value() - start;
    if (goes == u"end")
        QCOMPARE(bar->value(), bar->maximum());
    else if (goes == u"top")
        QCOMPARE(bar->value(), 0);
    else if (goes == u"a page down")
        QCOMPARE(moved, bar->pageStep());
    else if (goes == u"down")
        QVERIFY2(moved > 0 && moved < bar->pageStep(), qPrintable(QString::number(moved)));
    else if (goes == u"up")
        QVERIFY2(moved < 0, qPrintable(QString::number(moved)));
    else
        QCOMPARE(moved, 0);
    QCOMPARE(QApplication::focusWidget(), keyboard);
    if (goes == u"end")
        QVERIFY(screen.last->visibleRegion().boundingRect().bottom() == screen.last->height() - 1);
}

// A page with no control is a Tab stop of its own, between the controls around it in reading
// order, with the ring drawn just inside its edges where it shows in the window. Once the page
// holds a control, Tab goes to that control and passes the page by.
void tst_ConsoleFocus::aPageOfNotesIsAStopWithTheRingInside()
{
    PageScreen screen{QString()};
    QVERIFY(QTest::qWaitForWindowActive(&screen.window));
    screen.before->setFocus(Qt::MouseFocusReason);
    pressTab();
    QCOMPARE(QApplication::focusWidget(), screen.page);
    ConsoleFocusRing* ring = ConsoleFocusRing::of(&screen.window);
    QVERIFY(ring && ring->isVisible());
    QCOMPARE(ring->target(), screen.page);
    const QRect page(screen.page->mapTo(&screen.window, QPoint()), screen.page->size());
    QVERIFY2(page.contains(ring->geometry()),
             qPrintable(QStringLiteral("ring %1,%2 %3x%4 in page %5,%6 %7x%8")
                            .arg(ring->x())
                            .arg(ring->y())
                            .arg(ring->width())
                            .arg(ring->height())
                            .arg(page.x())
                            .arg(page.y())
                            .arg(page.width())
                            .arg(page.height())));
    QCOMPARE(ring->geometry(), page);
    pressTab(Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), screen.before);

    // A control made inside the page later (a list filled from a reply) takes the stop.
    auto* details = new QPushButton(QStringLiteral("Show Details"), screen.page->widget());
    details->setObjectName(QStringLiteral("details"));
    screen.page->widget()->layout()->addWidget(details);
    details->show();
    pressTab();
    QCOMPARE(QApplication::focusWidget(), details);
    pressTab(Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), screen.before);
}

void tst_ConsoleFocus::keyboardTakenByTheProgramNeverLandsOnABanner_data()
{
    QTest::addColumn<QString>("focused"); // the control with the keyboard
    QTest::addColumn<bool>("byKeyboard"); // whether Tab put it there (else a click)
    QTest::addColumn<QString>("taken");   // what the program does to it
    QTest::addColumn<QString>("landing"); // where the keyboard is then; "window" when parked
    QTest::addColumn<QString>("after");   // where it is once the control is enabled again
    // Qt would hand the keyboard of a disabled or hidden apply button to the banner's button,
    // the next in the tab chain: the field of its form holds it meanwhile.
    QTest::newRow("a clicked button disabled while its command runs")
        << "sectionApply" << false << "disabled"
        << "sectionField"
        << "sectionApply";
    QTest::newRow("a button disabled, and the user clicks a field meanwhile")
        << "sectionApply" << true << "disabled, then a click"
        << "sectionField"
        << "sectionField";
    QTest::newRow("a button disabled, and the user types into the field holding the keyboard")
        << "sectionApply" << true << "disabled, then typing"
        << "sectionField"
        << "sectionField";
    QTest::newRow("the program puts the keyboard on a field, then disables the button")
        << "sectionApply" << true << "moved, then disabled"
        << "sectionField"
        << "sectionField";
    QTest::newRow("a section replaced once its owner cleared the keyboard from it")
        << "sectionField" << true << "replaced"
        << "resultField"
        << "resultField";
    QTest::newRow("a section hidden with the keyboard in it") << "sectionApply" << true << "hidden"
                                                              << "runButton"
                                                              << "runButton";
    QTest::newRow("a section destroyed with the keyboard in it")
        << "sectionField" << false << "destroyed"
        << "runButton"
        << "runButton";
    // Its controls come back under the same names (a list rebuilt after an edit): the keyboard
    // goes to the one it was on, not to the first.
    QTest::newRow("a section rebuilt with the keyboard in it")
        << "sectionApply" << true << "rebuilt"
        << "sectionApply"
        << "sectionApply";
    // Qt would hand it on to the banner's next button, or round to the window's first control.
    QTest::newRow("the banner dismissed from its own button")
        << "sectionApply" << true << "dismissed"
        << "sectionApply"
        << "sectionApply";
}

// A command that disables or replaces the control with the keyboard leaves it where the user
// was, or on the first control of what took its place, never on a banner (whose "Dismiss" the
// next Space would press) nor on nothing.
void tst_ConsoleFocus::keyboardTakenByTheProgramNeverLandsOnABanner()
{
    QFETCH(QString, focused);
    QFETCH(bool, byKeyboard);
    QFETCH(QString, taken);
    QFETCH(QString, landing);
    QFETCH(QString, after);
    ConsoleKeyboardHandoff::install();
    SectionScreen screen;
    QVERIFY(QTest::qWaitForWindowActive(&screen.window));
    QPointer<QWidget> control = screen.control(focused);
    control->setFocus(byKeyboard ? Qt::TabFocusReason : Qt::MouseFocusReason);
    QCOMPARE(QApplication::focusWidget(), control.data());
    const auto where = [] {
        const QWidget* focus = QApplication::focusWidget();
        if (!focus)
            return QStringLiteral("nothing");
        return focus->isWindow() ? QStringLiteral("window") : focus->objectName();
    };
    const auto neverOnABanner = [&screen] {
        const QWidget* focus = QApplication::focusWidget();
        const ConsoleFocusRing* ring = ConsoleFocusRing::of(&screen.window);
        return !(focus && screen.banner->isAncestorOf(focus)) &&
               !(ring && ring->target() && screen.banner->isAncestorOf(ring->target()));
    };

    if (taken.startsWith(u"disabled")) {
        control->setEnabled(false);
    } else if (taken == u"moved, then disabled") {
        screen.control(QStringLiteral("sectionField"))->setFocus(Qt::OtherFocusReason);
        control->setEnabled(false);
    } else if (taken == u"replaced") {
        control->clearFocus();
        ConsoleLayouts::retire(screen.section);
        screen.addSection(QStringLiteral("result"));
    } else if (taken == u"hidden") {
        screen.section->hide();
    } else if (taken == u"rebuilt") {
        delete screen.section;
        screen.section = screen.addSection(QStringLiteral("section"));
    } else if (taken == u"dismissed") {
        // The user goes on by Tab to the banner's buttons, and presses Dismiss.
        QTest::keyClick(control, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("bannerDismissButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(!screen.banner->isVisible());
    } else {
        delete screen.section;
    }
    QTRY_COMPARE(where(), landing);
    QVERIFY(neverOnABanner());
    if (taken.endsWith(u"click"))
        QTest::mouseClick(screen.control(QStringLiteral("sectionField")), Qt::LeftButton);
    if (taken.endsWith(u"typing"))
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
    if (control)
        control->setEnabled(true);
    QCoreApplication::processEvents();
    QCOMPARE(where(), after);
    QVERIFY(neverOnABanner());
    // The ring shows where the keyboard is only when the user was using the keyboard.
    const ConsoleFocusRing* ring = ConsoleFocusRing::of(&screen.window);
    const bool ringShown = ring && ring->target();
    QCOMPARE(ringShown, byKeyboard && !taken.endsWith(u"click"));
}

// Tab reaches a banner's "Show Details" before its "Dismiss", as they stand left to right, and
// the opened details after both: a Space meant for the details never dismisses a message unread.
// The banner is made first, before the content it floats over, as the laboratories make theirs.
void tst_ConsoleFocus::bannerButtonsAreReadAsTheyStand()
{
    QWidget window;
    auto* banner = new ConsoleBannerBar(QString(), ConsoleTheme::crimson(),
                                        QStringLiteral("Research service unavailable."), &window);
    auto* column = new QVBoxLayout(&window);
    auto* field = new QLineEdit(QStringLiteral("142"), &window);
    field->setObjectName(QStringLiteral("spotField"));
    column->addWidget(field);
    column->addStretch(1);
    auto* tray = new ConsoleBannerArea(&window);
    tray->addBanner(banner);
    banner->setDismissAction([] {});
    banner->setDetails(QStringLiteral("HTTP 503"));
    window.resize(520, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ConsoleFocus::settleTabOrder(window);
    field->setFocus(Qt::TabFocusReason);
    const auto tabTo = [] {
        pressTab();
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };
    QCOMPARE(tabTo(), QStringLiteral("bannerDetailsButton"));
    QCOMPARE(tabTo(), QStringLiteral("bannerDismissButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("bannerDetailsButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(banner->isExpanded());
    QCOMPARE(tabTo(), QStringLiteral("bannerDismissButton"));
    QCOMPARE(tabTo(), QStringLiteral("bannerDetails"));
}

void tst_ConsoleFocus::aSheetGivesTheKeyboardBack_data()
{
    QTest::addColumn<QString>("closing"); // how the user closes the sheet
    // What the sheet's confirmation does to the screen, at the event loop's next turn as a
    // list built from the model does: nothing, the section built anew (its controls under their
    // names), or the section replaced by another.
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("landing");
    QTest::newRow("Return") << "Return"
                            << "nothing"
                            << "sectionApply";
    QTest::newRow("Escape") << "Escape"
                            << "nothing"
                            << "sectionApply";
    QTest::newRow("Cancel") << "Cancel"
                            << "nothing"
                            << "sectionApply";
    QTest::newRow("the sheet's close button") << "close button"
                                              << "nothing"
                                              << "sectionApply";
    QTest::newRow("Return, the list built anew") << "Return"
                                                 << "rebuilt"
                                                 << "sectionApply";
    QTest::newRow("OK clicked, the list built anew") << "OK"
                                                     << "rebuilt"
                                                     << "sectionApply";
    QTest::newRow("Return, the section replaced") << "Return"
                                                  << "replaced"
                                                  << "resultField";
}

// A sheet gives the keyboard back to the control that opened it, however it closes, or to that
// control built anew when the sheet's outcome rebuilt it, or to the first control of what took
// its place; never to the window's first control, as Qt does when the opener is gone.
void tst_ConsoleFocus::aSheetGivesTheKeyboardBack()
{
    QFETCH(QString, closing);
    QFETCH(QString, outcome);
    QFETCH(QString, landing);
    ConsoleKeyboardHandoff::install();
    SectionScreen screen;
    QVERIFY(QTest::qWaitForWindowActive(&screen.window));
    QWidget* opener = screen.control(QStringLiteral("sectionApply"));
    opener->setFocus(Qt::TabFocusReason);
    auto* sheet = new QDialog(&screen.window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The sheet deletes itself once closed: it is read only while it stands.
    const QPointer<QDialog> standing = sheet;
    auto* column = new QVBoxLayout(sheet);
    column->addWidget(new QLineEdit(QStringLiteral("Earnings"), sheet));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, sheet);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, sheet, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    connect(sheet, &QDialog::accepted, &screen.window, [&screen, outcome] {
        QTimer::singleShot(0, &screen.window, [&screen, outcome] {
            if (outcome == u"nothing")
                return;
            delete screen.section;
            screen.section = screen.addSection(outcome == u"rebuilt" ? QStringLiteral("section")
                                                                      : QStringLiteral("result"));
        });
    });
    sheet->open();
    QTRY_COMPARE(QApplication::activeWindow(), sheet);
    if (closing == u"Return" || closing == u"Escape")
        QTest::keyClick(static_cast<QWidget*>(nullptr),
                        closing == u"Return" ? Qt::Key_Return : Qt::Key_Escape);
    else if (closing == u"close button")
        sheet->windowHandle()->close();
    else
        QTest::mouseClick(buttons->button(closing == u"OK" ? QDialogButtonBox::Ok
                                                           : QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    QTRY_VERIFY(!standing || !standing->isVisible());
    // The window manager makes the window under the sheet active again.
    screen.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&screen.window));
    const auto where = [] {
        const QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QStringLiteral("nothing");
    };
    QTRY_COMPARE(where(), landing);
    QTest::qWait(0); // a later turn leaves it there
    QCOMPARE(where(), landing);
    QVERIFY(screen.content->isAncestorOf(QApplication::focusWidget()));
}

QTEST_MAIN(tst_ConsoleFocus)
#include "tst_ConsoleFocus.moc"
