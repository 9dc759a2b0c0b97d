#include "Design/ConsoleBannerArea.h"

#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleFieldMessage.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleNumberField.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleTheme.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Kept on the page, apart from the margins it has of its own.
const char* const scrollRoomProperty = "consoleBannerRoom";
// Set on a page's scroll bar once the tray follows its scrolling.
const char* const followedProperty = "consoleBannerRoomFollowed";
// Room kept beside a control scrolled into view: its focus ring stands out of it.
constexpr int focusRingRoom = 6;

bool isKeyboardMove(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

int contentHeight(const QWidget* page)
{
    const int natural =
        page->hasHeightForWidth() ? page->heightForWidth(page->width()) : page->sizeHint().height();
    return natural - page->property(scrollRoomProperty).toInt();
}

// The scroll page outermost around `control` within `screen`: the one the tray covers.
QScrollArea* outermostPage(const QWidget& control, const QWidget& screen)
{
    QScrollArea* page = nullptr;
    for (QWidget* up = control.parentWidget(); up && up != &screen; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up->parentWidget());
            area && area->viewport() == up)
            page = area;
    return page;
}

// The group that captions `control`: the widget around it, when that holds no other control and
// is not much taller than the control (a labelled field: its label over it, the line of its
// refusal under it). A control scrolled into view brings its caption along, never leaving its
// label half under the bar above the page.
const QWidget* captionOf(const QWidget& control)
{
    constexpr int captionRoom = 120;
    const QWidget* group = control.parentWidget();
    if (!group || group->isWindow() || qobject_cast<const QScrollArea*>(group->parentWidget()) ||
        group->height() > control.height() + captionRoom)
        return nullptr;
    for (const QWidget* other : group->findChildren<QWidget*>())
        if (other != &control && !control.isAncestorOf(other) &&
            (other->focusPolicy() & Qt::TabFocus) && other->isVisibleTo(group))
            return nullptr;
    return group;
}

// Where `control` lies in `screen`, with its caption and the line beside it that says why its
// entry was refused: the room the line keeps counts while it is empty, so a refusal that comes
// finds it in view.
QRect keptArea(const QWidget& control, const QWidget& screen)
{
    QRect area(control.mapTo(&screen, QPoint()), control.size());
    if (const QWidget* caption = captionOf(control))
        area |= QRect(caption->mapTo(&screen, QPoint()), caption->size());
    const auto* field = qobject_cast<const ConsoleNumberField*>(&control);
    const QWidget* line = field ? field->messageLine() : nullptr;
    if (line && screen.isAncestorOf(line) && line->parentWidget()->isVisibleTo(&screen) &&
        !line->rect().isEmpty())
        area |= QRect(line->mapTo(&screen, QPoint()), line->size());
    return area;
}

// Scrolls `area` the least that shows `kept` (in `screen`'s coordinates) with room for the focus
// ring around it; where the view cannot hold it all, its top left corner stays in view.
void scrollToShow(QScrollArea& area, const QWidget& screen, const QRect& kept)
{
    const QWidget* view = area.viewport();
    const QRect shown = QRect(view->mapFrom(&screen, kept.topLeft()), kept.size())
                            .adjusted(-focusRingRoom, -focusRingRoom, focusRingRoom, focusRingRoom);
    const auto scroll = [](QScrollBar* bar, int start, int end, int length) {
        int by = std::max(0, end - length);
        by = std::min(by, start);
        if (by != 0)
            bar->setValue(bar->value() + by);
    };
    scroll(area.verticalScrollBar(), shown.top(), shown.bottom() + 1, view->height());
    scroll(area.horizontalScrollBar(), shown.left(), shown.right() + 1, view->width());
}

// Scrolls every page around `control` within `screen`, innermost first, until the control and
// its caption and refusal line are in view.
void scrollPagesToShow(const QWidget& control, const QWidget& screen)
{
    for (QWidget* up = control.parentWidget(); up && up != &screen; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up->parentWidget());
            area && area->viewport() == up)
            scrollToShow(*area, screen, keptArea(control, screen));
}

// Tells the tray of every control the keyboard moves to or types into, anywhere in the
// application.
class KeyboardMoves : public QObject
{
public:
    explicit KeyboardMoves(ConsoleBannerArea* tray) : QObject(tray), m_tray(tray)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        auto* control = static_cast<QWidget*>(watched);
        // Only where the keyboard moved it: a click lands on a control in view, and the program
        // moving the focus moves no page. A page scrolls its control into view itself when Tab
        // moves within it, by its own margin; the tray's place is judged after that.
        if (event->type() == QEvent::FocusIn &&
            isKeyboardMove(static_cast<QFocusEvent*>(event)->reason()))
            QMetaObject::invokeMethod(
                m_tray, [tray = m_tray, moved = QPointer(control)] { tray->keepInView(moved); },
                Qt::QueuedConnection);
        // A key typed into a control under the tray (its page scrolled by the wheel) brings it up.
        if (event->type() == QEvent::KeyPress && control == QApplication::focusWidget())
            ConsoleBannerArea::keepAboveTrayLater(*control);
        return QObject::eventFilter(watched, event);
    }

private:
    ConsoleBannerArea* m_tray;
};

} // namespace

ConsoleBannerArea::ConsoleBannerArea(QWidget* screen, QWidget* ceiling)
    : SurfaceFill(ConsoleTheme::surfacePrimary(), screen), m_ceiling(ceiling),
      m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("consoleBannerArea"));
    // It floats over the bottom of the screen: its buttons are read after the screen's content.
    ConsoleFocus::setReadLast(*this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    hide(); // until a banner is shown
    if (screen)
        screen->installEventFilter(this);
    if (ceiling)
        ceiling->installEventFilter(this);
    // The keyboard may move to a control beneath the tray from anywhere in the window (Tab from
    // a banner's button back into the page).
    new KeyboardMoves(this);
}

ConsoleBannerArea::~ConsoleBannerArea()
{
    // The banners are deleted with the tray's children, after this: they no longer report.
    for (const Entry& entry : std::as_const(m_entries))
        disconnect(entry.banner, nullptr, this, nullptr);
}

ConsoleBannerArea* ConsoleBannerArea::of(const QWidget* screen)
{
    return screen ? screen->findChild<ConsoleBannerArea*>() : nullptr;
}

void ConsoleBannerArea::setFloor(QWidget* floor)
{
    if (floor == m_floor)
        return;
    if (m_floor)
        m_floor->removeEventFilter(this);
    m_floor = floor;
    if (floor)
        floor->installEventFilter(this);
    // Standing on the floor, above it, its banners are read right before it.
    ConsoleFocus::setReadBefore(*this, floor);
    place();
}

void ConsoleBannerArea::addBanner(ConsoleBannerBar* banner)
{
    // Taking a widget into another parent hides it; the banner keeps the state its owner gave.
    const bool shown = !banner->isHidden();
    auto* rule = new ConsoleRule(this);
    m_column->addWidget(rule);
    m_column->addWidget(banner);
    banner->setVisible(shown);
    m_entries.append({banner, rule});
    banner->installEventFilter(this);
    connect(banner, &QObject::destroyed, this, &ConsoleBannerArea::forget);
    place();
}

void ConsoleBannerArea::forget(QObject* banner)
{
    for (qsizetype index = 0; index < m_entries.size(); ++index) {
        if (m_entries[index].banner != banner)
            continue;
        delete m_entries[index].rule;
        m_entries.removeAt(index);
        break;
    }
    place();
}

bool ConsoleBannerArea::event(QEvent* event)
{
    const bool handled = SurfaceFill::event(event);
    // A banner's text or details changed the height it needs.
    if (event->type() == QEvent::LayoutRequest)
        place();
    return handled;
}

bool ConsoleBannerArea::eventFilter(QObject* watched, QEvent* event)
{
    const bool fromScreen = watched == parent();
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // A banner shown or hidden by its owner, or the ceiling or the floor.
        if (!fromScreen)
            place();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (fromScreen || watched == m_ceiling || watched == m_floor)
            place();
        break;
    case QEvent::ChildAdded:
        // A widget the screen adds later (a section it swaps in) would be stacked over the tray.
        if (fromScreen && !isHidden())
            raise();
        break;
    default:
        break;
    }
    return SurfaceFill::eventFilter(watched, event);
}

void ConsoleBannerArea::place()
{
    QWidget* screen = parentWidget();
    if (!screen)
        return;
    bool anyShown = false;
    for (const Entry& entry : std::as_const(m_entries)) {
        const bool shown = !entry.banner->isHidden();
        entry.rule->setVisible(shown);
        anyShown = anyShown || shown;
    }
    // A banner shown takes its place in reading order: over the floor, before it.
    if (anyShown)
        ConsoleFocus::settleReadingOrder(*this);
    int ceiling = 0;
    if (m_ceiling && screen->isAncestorOf(m_ceiling) && m_ceiling->isVisibleTo(screen))
        ceiling = m_ceiling->mapTo(screen, QPoint(0, m_ceiling->height())).y();
    int bottom = screen->height();
    if (m_floor && screen->isAncestorOf(m_floor) && m_floor->isVisibleTo(screen))
        bottom = m_floor->mapTo(screen, QPoint(0, 0)).y();
    const int width = screen->width();
    const int needed = m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(width)
                                                     : m_column->totalSizeHint().height();
    const int height = std::clamp(needed, 0, std::max(0, bottom - ceiling));
    setGeometry(0, bottom - height, width, height);
    if (anyShown)
        raise();
    setVisible(anyShown);
    const int top = anyShown ? bottom - height : bottom;
    reserveScrollRoom(top);
    if (const int previousTop = std::exchange(m_top, top); top < previousTop)
        keepFocusInView(previousTop);
}

void ConsoleBannerArea::keepFocusInView(int previousTop)
{
    QWidget* screen = parentWidget();
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !screen->isAncestorOf(focus) || isAncestorOf(focus))
        return;
    const QScrollArea* page = outermostPage(*focus, *screen);
    if (!page)
        return;
    const int viewTop = page->viewport()->mapTo(screen, QPoint()).y();
    const QRect control(focus->mapTo(screen, QPoint()), focus->size());
    if (control.top() < previousTop && control.bottom() >= viewTop)
        QMetaObject::invokeMethod(
            this, [this, kept = QPointer(focus)] { liftAboveTray(kept); }, Qt::QueuedConnection);
}

void ConsoleBannerArea::reserveScrollRoom(int trayTop)
{
    QWidget* screen = parentWidget();
    for (QScrollArea* area : screen->findChildren<QScrollArea*>()) {
        // A sideways scroller inside a page sizes its own content; the page around it has room.
        QWidget* page = area->widget();
        if (!page || !area->widgetResizable())
            continue;
        int covered = 0;
        if (area->isVisibleTo(screen)) {
            const QWidget* viewport = area->viewport();
            const int viewportBottom = viewport->mapTo(screen, QPoint(0, viewport->height())).y();
            covered = std::clamp(viewportBottom - trayTop, 0, viewport->height());
            // A page that ends above the tray needs no room (and one that fills its view with
            // stretch would only shrink for it).
            if (contentHeight(page) <= viewport->height() - covered)
                covered = 0;
            // A page scrolled into its room (to lift the control with the keyboard above a
            // banner) keeps what it shows of it when the banner goes: it would otherwise jump
            // down. The room goes as the user scrolls back up.
            const int shownRoom =
                area->verticalScrollBar()->value() - (contentHeight(page) - viewport->height());
            covered = std::max(
                covered, std::clamp(shownRoom, 0, page->property(scrollRoomProperty).toInt()));
            followScrolling(*area);
        }
        setScrollRoom(page, covered);
    }
}

void ConsoleBannerArea::followScrolling(QScrollArea& area)
{
    QScrollBar* bar = area.verticalScrollBar();
    if (bar->property(followedProperty).toBool())
        return;
    bar->setProperty(followedProperty, true);
    connect(bar, &QScrollBar::valueChanged, this, [this] { reserveScrollRoom(m_top); });
}

void ConsoleBannerArea::setScrollRoom(QWidget* page, int room)
{
    const int previous = page->property(scrollRoomProperty).toInt();
    if (room == previous)
        return;
    QMargins margins = page->contentsMargins();
    margins.setBottom(margins.bottom() - previous + room);
    page->setContentsMargins(margins);
    page->setProperty(scrollRoomProperty, room);
}

void ConsoleBannerArea::keepInView(QWidget* control)
{
    QWidget* screen = parentWidget();
    if (!control || !screen || !screen->isAncestorOf(control) || isAncestorOf(control) ||
        !control->hasFocus())
        return;
    scrollPagesToShow(*control, *screen);
    liftAboveTray(control);
}

void ConsoleBannerArea::liftAboveTray(QWidget* control)
{
    QWidget* screen = parentWidget();
    if (!control || !screen || !screen->isAncestorOf(control) || isAncestorOf(control) ||
        !control->hasFocus())
        return;
    // The room a page keeps at its end for the tray, and the scroll range that follows it, are
    // laid out at the layouts' turn: the scroll must reach that far now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollArea* page = outermostPage(*control, *screen);
    if (!page)
        return;
    const QWidget* viewport = page->viewport();
    const int viewTop = viewport->mapTo(screen, QPoint()).y();
    int viewBottom = viewport->mapTo(screen, QPoint(0, viewport->height())).y();
    if (!isHidden())
        viewBottom = std::min(viewBottom, y());
    const QRect kept = keptArea(*control, *screen);
    const int below = kept.bottom() + 1 + focusRingRoom - viewBottom;
    const int headroom = kept.top() - focusRingRoom - viewTop;
    if (const int rise = std::min(below, headroom); rise > 0)
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->value() + rise);
}

bool ConsoleBannerArea::liesInView(const QWidget& control) const
{
    const QWidget* screen = parentWidget();
    // A control asked about later may have left the screen meanwhile (its section moved to
    // another part of the window): it lies in no view of this tray.
    if (!screen || !screen->isAncestorOf(&control))
        return false;
    const QScrollArea* page = outermostPage(control, *screen);
    if (!page)
        return false;
    const QWidget* viewport = page->viewport();
    const QRect view(viewport->mapTo(screen, QPoint()), viewport->size());
    return view.intersects(QRect(control.mapTo(screen, QPoint()), control.size()));
}

void ConsoleBannerArea::keepAboveTrayLater(QWidget& control)
{
    for (QWidget* up = control.parentWidget(); up; up = up->parentWidget()) {
        auto* tray = up->findChild<ConsoleBannerArea*>(QString(), Qt::FindDirectChildrenOnly);
        if (!tray)
            continue;
        QMetaObject::invokeMethod(
            tray,
            [tray, kept = QPointer(&control)] {
                if (kept && tray->liesInView(*kept))
                    tray->liftAboveTray(kept);
            },
            Qt::QueuedConnection);
        return;
    }
}

void ConsoleBannerArea::keepInViewLater(QWidget& control)
{
    QMetaObject::invokeMethod(
        &control,
        [kept = QPointer(&control)] {
            if (!kept || !kept->isVisible())
                return;
            for (QWidget* up = kept->parentWidget(); up; up = up->parentWidget()) {
                if (auto* tray =
                        up->findChild<ConsoleBannerArea*>(QString(), Qt::FindDirectChildrenOnly)) {
                    tray->keepInView(kept);
                    return;
                }
            }
            scrollPagesToShow(*kept, *kept->window());
        },
        Qt::QueuedConnection);
}
