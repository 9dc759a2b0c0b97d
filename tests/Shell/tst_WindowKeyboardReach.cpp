#include "Architecture/ConsoleDestination.h"
#include "ConsoleWorkspace.h"
#include "Design/ConsoleBannerArea.h"
#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleFocusRing.h"
#include "Design/ConsoleLook.h"
#include "Design/ConsoleScrollPage.h"
#include "Design/ConsoleSegmentedTabStrip.h"
#include "Design/ConsoleTheme.h"
#include "SavedResearch/SavedResearchStore.h"
#include "Shell/RailItemButton.h"
#include "WorkspaceView.h"
#include "YarvoMacApp.h"
#include "support/FakeResearchService.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

// The whole window as a keyboard user reads it, on a screen of 1024 by 768: every page of every
// screen and tab, found in the window as it stands, reached by Tab and read to its end by keys.
namespace {

QWidget* keyboard()
{
    return QApplication::focusWidget();
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(keyboard(), key, modifiers);
}

QString named(const QWidget* widget)
{
    if (widget == nullptr)
        return QStringLiteral("nothing");
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// Where the focused control, with its ring, is not wholly in view once the keyboard landed on it:
// outside the view of a page around it, outside the window, or under a banner tray shown over
// its screen. Empty when it shows. A control taller than a view around it shows its top.
QString hiddenPartOf(QWidget& control)
{
    // A page that is a stop itself has its ring drawn inside its edges.
    if (qobject_cast<QAbstractScrollArea*>(&control))
        return {};
    constexpr int ringRoom = int(ConsoleFocusRing::ringWidth + ConsoleFocusRing::gap);
    QWidget* window = control.window();
    QRect kept(control.mapTo(window, QPoint()), control.size());
    kept.adjust(-ringRoom, -ringRoom, ringRoom, ringRoom);
    QRect view = window->rect();
    for (QWidget* up = control.parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up->parentWidget());
            area && area->viewport() == up)
            view &= QRect(up->mapTo(window, QPoint()), up->size());
        if (const ConsoleBannerArea* tray = ConsoleBannerArea::of(up);
            tray && tray->parentWidget() == up && tray->isVisible() &&
            !tray->isAncestorOf(&control))
            view.setBottom(std::min(view.bottom(), tray->mapTo(window, QPoint()).y() - 1));
    }
    if (kept.height() > view.height())
        kept.setHeight(view.height());
    if (view.contains(kept))
        return {};
    return QStringLiteral("%1 at (%2,%3 %4x%5) out of the view (%6,%7 %8x%9)")
        .arg(named(&control))
        .arg(kept.x())
        .arg(kept.y())
        .arg(kept.width())
        .arg(kept.height())
        .arg(view.x())
        .arg(view.y())
        .arg(view.width())
        .arg(view.height());
}

// What the keyboard's moves left out of view, as it went: each place once.
QStringList& hiddenLandings()
{
    static QStringList landings;
    return landings;
}

// Presses Tab (Shift+Tab) once, lets the pages scroll as the move makes them, and notes where the
// control it lands on lies out of view.
void step(bool backward = false)
{
    press(Qt::Key_Tab, backward ? Qt::ShiftModifier : Qt::NoModifier);
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::sendPostedEvents();
    if (QWidget* focus = keyboard(); focus && !focus->isWindow())
        if (const QString hidden = hiddenPartOf(*focus);
            !hidden.isEmpty() && !hiddenLandings().contains(hidden))
            hiddenLandings().append(hidden + (backward ? QStringLiteral(", by Shift+Tab")
                                                       : QStringLiteral(", by Tab")));
}

// Presses Tab (or Shift+Tab) until `arrived` holds for the control with the keyboard; false once
// the keyboard has gone round the window without that.
template <typename Arrived> bool tabUntil(Arrived arrived, bool backward = false)
{
    QList<QWidget*> passed;
    for (int presses = 0; presses < 400; ++presses) {
        QWidget* focus = keyboard();
        if (focus == nullptr || passed.contains(focus))
            return false;
        passed.append(focus);
        step(backward);
        if (keyboard() && arrived(*keyboard()))
            return true;
    }
    return false;
}

// A control that takes the page keys for itself: the keyboard on it moves its own choice, value
// or text, never the page.
bool usesThePageKeys(const QWidget& control)
{
    return qobject_cast<const QComboBox*>(&control) ||
           qobject_cast<const QAbstractSpinBox*>(&control) ||
           qobject_cast<const QAbstractSlider*>(&control) ||
           // A text editor, a list, or a scroll area of its own inside the page.
           qobject_cast<const QAbstractScrollArea*>(&control);
}

// A control that takes Home and End (and the arrows) for itself, but leaves the page keys: a text
// field, a tab strip.
bool usesHomeAndEnd(const QWidget& control)
{
    if (qobject_cast<const QLineEdit*>(&control))
        return true;
    for (const QWidget* up = &control; up; up = up->parentWidget())
        if (qobject_cast<const ConsoleSegmentedTabStrip*>(up))
            return true;
    return false;
}

// The pages the screen shows: its scroll pages, and any scroll area whose content is taller than
// its view.
QList<QScrollArea*> pagesOn(const QWidget& screen)
{
    QList<QScrollArea*> pages;
    for (QScrollArea* area : screen.findChildren<QScrollArea*>())
        if (area->isVisible() && area->widget() &&
            (qobject_cast<ConsoleScrollPage*>(area) || area->verticalScrollBar()->maximum() > 0))
            pages.append(area);
    return pages;
}

// The widget of the page's content that reaches lowest: what a reader sees last.
QWidget* lastWidgetOf(const QScrollArea& page)
{
    QWidget* content = page.widget();
    QWidget* last = nullptr;
    int lowest = -1;
    for (QWidget* widget : content->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(content) || widget->size().isEmpty())
            continue;
        const int bottom = widget->mapTo(content, QPoint(0, widget->height())).y();
        if (bottom > lowest) {
            lowest = bottom;
            last = widget;
        }
    }
    return last;
}

// Whether the bottom line of `widget` shows in its page's view and in the window, with nothing
// over it.
bool bottomShows(const QWidget& widget, const QScrollArea& page)
{
    const QPoint bottom =
        widget.mapTo(page.viewport(), QPoint(widget.width() / 2, widget.height() - 1));
    if (!page.viewport()->rect().contains(bottom))
        return false;
    QWidget* window = widget.window();
    const QPoint inWindow = widget.mapTo(window, QPoint(widget.width() / 2, widget.height() - 1));
    const QWidget* shown = window->childAt(inWindow);
    return shown == &widget || widget.isAncestorOf(shown) ||
           (shown && shown->isAncestorOf(&widget));
}

class PageWalk
{
public:
    explicit PageWalk(YarvoMacApp& app) : m_app(app) {}

    QStringList faults;
    QStringList read;

    QWidget* screen() const
    {
        return qobject_cast<WorkspaceView*>(m_app.window().centralWidget())->activeModuleScreen();
    }

    // Reads every page of the screen shown, then of each tab of its tab strips, strips inside a
    // tab included; each strip once, the first time it shows.
    void walkScreen(const QString& where)
    {
        m_walkedStrips.clear();
        readPages(where);
        walkStrips(where);
    }

private:
    void walkStrips(const QString& where)
    {
        QStringList strips;
        for (const ConsoleSegmentedTabStrip* strip :
             screen()->findChildren<ConsoleSegmentedTabStrip*>())
            if (strip->isVisible() && !m_walkedStrips.contains(strip->objectName()))
                strips.append(strip->objectName());
        for (const QString& name : strips) {
            if (m_walkedStrips.contains(name))
                continue;
            m_walkedStrips.append(name);
            const auto* strip = screen()->findChild<ConsoleSegmentedTabStrip*>(name);
            if (!strip || !strip->isVisible())
                continue;
            const QList<ConsoleSegmentedTab> tabs = strip->tabs();
            for (qsizetype index = 0; index < tabs.size(); ++index) {
                const QString here = where + QStringLiteral(" > ") + tabs[index].title;
                if (!choose(name, index)) {
                    faults.append(here + QStringLiteral(": the keyboard cannot choose the tab"));
                    continue;
                }
                readPages(here);
                // The strips inside the tab; then the tabs they left back as they were, so
                // that the strip walked still shows.
                const QHash<QString, QString> chosen = selections();
                walkStrips(here);
                restore(chosen);
            }
        }
    }

    // The tab chosen on each strip on show, by the strip's name.
    QHash<QString, QString> selections() const
    {
        QHash<QString, QString> chosen;
        for (const ConsoleSegmentedTabStrip* strip :
             screen()->findChildren<ConsoleSegmentedTabStrip*>())
            if (strip->isVisible())
                chosen.insert(strip->objectName(), strip->selection());
        return chosen;
    }

    // Chooses again, by keyboard, the tabs of `chosen` that another choice changed; a strip that
    // shows only once another is back comes next.
    void restore(const QHash<QString, QString>& chosen)
    {
        for (int pass = 0; pass < chosen.size(); ++pass) {
            bool changed = false;
            for (auto tab = chosen.cbegin(); tab != chosen.cend(); ++tab) {
                const auto* strip = screen()->findChild<ConsoleSegmentedTabStrip*>(tab.key());
                if (!strip || !strip->isVisible() || strip->selection() == tab.value())
                    continue;
                const QList<ConsoleSegmentedTab> tabs = strip->tabs();
                for (qsizetype index = 0; index < tabs.size(); ++index)
                    if (tabs[index].id == tab.value())
                        changed = choose(tab.key(), index) || changed;
            }
            if (!changed)
                return;
        }
    }

    // Chooses the tab at `index` of the strip `name` as a keyboard user does: Tab to the strip,
    // Home, then Right.
    bool choose(const QString& name, qsizetype index)
    {
        const auto withinStrip = [this, &name](QWidget& focus) {
            const auto* strip = screen()->findChild<ConsoleSegmentedTabStrip*>(name);
            return strip && strip->isAncestorOf(&focus);
        };
        if (!(keyboard() && withinStrip(*keyboard())) && !tabUntil(withinStrip))
            return false;
        press(Qt::Key_Home);
        for (qsizetype step = 0; step < index; ++step)
            press(Qt::Key_Right);
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const auto* strip = screen()->findChild<ConsoleSegmentedTabStrip*>(name);
        return strip && strip->tabs().size() > index &&
               strip->selection() == strip->tabs()[index].id;
    }

    void readPages(const QString& where)
    {
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QScrollArea* page : pagesOn(*screen()))
            readPage(page, where + QStringLiteral(" / ") + named(page));
    }

    // Tab to the page, or to a control inside that leaves the page keys to it; then End and Page
    // Down until the page moves no further. Then out of the page by Tab and back by Shift+Tab.
    void readPage(QPointer<QScrollArea> page, const QString& where)
    {
        const auto onThePage = [&page](QWidget& focus) {
            return page &&
                   (&focus == page || (page->isAncestorOf(&focus) && !usesThePageKeys(focus)));
        };
        if (!(keyboard() && onThePage(*keyboard())) && !tabUntil(onThePage)) {
            faults.append(where + QStringLiteral(": Tab reaches no stop on the page"));
            return;
        }
        const QString stop = named(keyboard());
        if (page->verticalScrollBar()->maximum() > 0 && !readToTheEnd(page, where, stop))
            return;
        if (page)
            backInto(page, where);
    }

    bool readToTheEnd(const QPointer<QScrollArea>& page, const QString& where, const QString& stop)
    {
        if (!usesHomeAndEnd(*keyboard()))
            press(Qt::Key_End);
        for (int presses = 0; page && presses < 400; ++presses) {
            const int before = page->verticalScrollBar()->value();
            press(Qt::Key_PageDown);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (page && page->verticalScrollBar()->value() == before)
                break;
        }
        if (!page) {
            faults.append(where + QStringLiteral(": the page went while it was read"));
            return false;
        }
        QScrollBar* bar = page->verticalScrollBar();
        QWidget* last = lastWidgetOf(*page);
        if (bar->value() != bar->maximum() || !last || !bottomShows(*last, *page)) {
            faults.append(where +
                          QStringLiteral(": from %1 the keyboard reads to %2 of %3, ")
                              .arg(stop)
                              .arg(bar->value())
                              .arg(bar->maximum()) +
                          named(last) + QStringLiteral(" out of view"));
            return false;
        }
        read.append(where + QStringLiteral(" from ") + stop);
        return true;
    }

    // Tab leaves the page for the next stop after it; one Shift+Tab from there comes back into
    // it, to its own stop or its last control, as Tab came in.
    void backInto(const QPointer<QScrollArea>& page, const QString& where)
    {
        const auto within = [&page](QWidget& focus) {
            return page && (&focus == page || page->isAncestorOf(&focus));
        };
        if (!tabUntil([&within](QWidget& focus) { return !within(focus); })) {
            faults.append(where + QStringLiteral(": Tab never leaves the page"));
            return;
        }
        const QString after = named(keyboard());
        step(true);
        if (!keyboard() || !within(*keyboard()))
            faults.append(where + QStringLiteral(": Shift+Tab from %1 passes the page, to %2")
                                      .arg(after, named(keyboard())));
    }

    YarvoMacApp& m_app;
    QStringList m_walkedStrips;
};

} // namespace

class tst_WindowKeyboardReach : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("XCTestConfigurationFilePath", "yarvo-tests"); }
    void everyPageReadsToItsEndByKeyboard();
    void aControlMovedByItsOwnPressStaysInView_data();
    void aControlMovedByItsOwnPressStaysInView();
};

// Every page of every screen and tab reads to its end by keyboard alone: Tab reaches it (a stop
// of its own, or a control inside that leaves it the page keys), End and Page Down bring its
// last widget into view, and Shift+Tab comes back into it from the stop after it. Wherever Tab
// and Shift+Tab land on the way, the control shows whole, with its ring, above the banners.
void tst_WindowKeyboardReach::everyPageReadsToItsEndByKeyboard()
{
    // Every request goes to a loopback service that knows none of them, as an unreachable one.
    FakeResearchService service;
    QVERIFY(service.start());
    qputenv("YARVO_CONSOLE_API_BASE_URL", service.baseUrl().toUtf8());
    const auto unset = qScopeGuard([] { qunsetenv("YARVO_CONSOLE_API_BASE_URL"); });
    ConsoleLook::install();
    YarvoMacApp app;
    const QString library = app.workspace().savedResearchStore().storageURL();
    const auto removeLibrary = qScopeGuard([&library] { QFile::remove(library); });
    app.show();
    QVERIFY(QTest::qWaitForWindowActive(&app.window()));
    QVERIFY2(app.window().screen()->availableGeometry().size() == QSize(1024, 768),
             "runs on a screen of 1024 by 768");

    // Into the rail, whose arrows choose the destination.
    const bool inTheRail =
        tabUntil([](QWidget& focus) { return qobject_cast<RailItemButton*>(&focus); }) ||
        qobject_cast<RailItemButton*>(keyboard());
    QVERIFY2(inTheRail, qPrintable(named(keyboard())));
    press(Qt::Key_Home);
    const QList<RailItemButton*> items = app.window().findChildren<RailItemButton*>();
    QVERIFY(!items.isEmpty());
    PageWalk walk(app);
    for (qsizetype destination = 0; destination < items.size(); ++destination) {
        auto* item = qobject_cast<RailItemButton*>(keyboard());
        QVERIFY2(item, qPrintable(named(keyboard())));
        walk.walkScreen(ConsoleDestinations::rawValue(item->destination()));
        // Back to the rail, and on to the next destination.
        const bool backInTheRail =
            qobject_cast<RailItemButton*>(keyboard()) ||
            tabUntil([](QWidget& focus) { return qobject_cast<RailItemButton*>(&focus); });
        QVERIFY2(backInTheRail, qPrintable(QStringLiteral("Tab stays away from the rail, on ") +
                                           named(keyboard()) + QStringLiteral("\n") +
                                           walk.faults.join(QStringLiteral("\n"))));
        // Round the whole window by Shift+Tab, back to the rail: every control landed on shows.
        QWidget* rail = keyboard();
        const bool roundBackwards =
            tabUntil([rail](QWidget& focus) { return &focus == rail; }, true);
        QVERIFY2(roundBackwards,
                 qPrintable(QStringLiteral("Shift+Tab stays away from the rail, on ") +
                            named(keyboard())));
        press(Qt::Key_Down);
    }
    qInfo().noquote() << "pages read:" << walk.read.join(QStringLiteral("; "));
    QVERIFY2(walk.faults.isEmpty(), qPrintable(walk.faults.join(QStringLiteral("\n"))));
    QVERIFY2(hiddenLandings().isEmpty(),
             qPrintable(QStringLiteral("the keyboard landed out of view:\n") +
                        hiddenLandings().join(QStringLiteral("\n"))));
    QVERIFY2(!walk.read.isEmpty(), "no page scrolls at 1024 by 768");
}

// A list's Add button under its rows, at the end of a page with a banner over its bottom: each
// Space adds a row above the button and moves it down, under the banner and out of the page's
// view, unless the page follows the control with the keyboard. A button clicked first (the
// click's row pushing it down) is followed from the first key pressed on it.
void tst_WindowKeyboardReach::aControlMovedByItsOwnPressStaysInView_data()
{
    QTest::addColumn<bool>("clickedFirst");
    QTest::newRow("reached by Tab") << false;
    QTest::newRow("clicked, then Space") << true;
}

void tst_WindowKeyboardReach::aControlMovedByItsOwnPressStaysInView()
{
    QFETCH(bool, clickedFirst);
    ConsoleLook::install();
    QWidget screen;
    screen.resize(600, 400);
    auto* page = new ConsoleScrollPage(&screen);
    page->setGeometry(screen.rect());
    page->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // The list is a widget of its own inside the page, as a panel is: it lays out its rows (and
    // moves its button) before the page's content grows for them.
    auto* list = new QWidget(content);
    auto* rows = new QVBoxLayout(list);
    // A row taller than the banner (a field with room for its refusal under it): one more row
    // moves the button past the page's view, not only under the banner.
    const auto addRow = [rows, list] {
        auto* row = new QLineEdit(list);
        row->setFixedHeight(140);
        rows->insertWidget(rows->count() - 1, row);
    };
    auto* add = new QPushButton(QStringLiteral("Add"), list);
    rows->addWidget(add);
    for (int field = 0; field < 4; ++field)
        addRow();
    column->addWidget(list);
    page->setWidget(content);
    // The row comes at the event loop's next turn, as a screen that follows its model builds it.
    QObject::connect(add, &QPushButton::clicked, content, addRow, Qt::QueuedConnection);
    auto* tray = new ConsoleBannerArea(&screen);
    auto* banner =
        new ConsoleBannerBar(QStringLiteral("info.circle.fill"), ConsoleTheme::electricBlue(),
                             QStringLiteral("The service cannot be reached."));
    tray->addBanner(banner);
    banner->show();
    screen.show();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    QTRY_VERIFY(tray->isVisible());
    if (clickedFirst) {
        // Scrolled to the button's end of the page, as a user scrolls to click it.
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_COMPARE(rows->count(), 6);
        QVERIFY(add->hasFocus());
    } else {
        add->setFocus(Qt::TabFocusReason);
        QCoreApplication::sendPostedEvents();
        QTRY_VERIFY2(hiddenPartOf(*add).isEmpty(), qPrintable(hiddenPartOf(*add)));
    }
    for (int presses = 1; presses <= 6; ++presses) {
        const int before = rows->count();
        QTest::keyClick(add, Qt::Key_Space);
        QTRY_COMPARE(rows->count(), before + 1);
        // The layouts, then the page following them.
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
        QVERIFY2(hiddenPartOf(*add).isEmpty(),
                 qPrintable(QStringLiteral("press %1: ").arg(presses) + hiddenPartOf(*add)));
    }
}

QTEST_MAIN(tst_WindowKeyboardReach)
#include "tst_WindowKeyboardReach.moc"
