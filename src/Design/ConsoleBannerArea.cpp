#include "Design/ConsoleBannerArea.h"

#include "Design/ConsoleBannerBar.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleRule.h"
#include "Design/ConsoleTheme.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Kept on the page, apart from the margins it has of its own.
const char* const scrollRoomProperty = "consoleBannerRoom";

int contentHeight(const QWidget* page)
{
    const int natural =
        page->hasHeightForWidth() ? page->heightForWidth(page->width()) : page->sizeHint().height();
    return natural - page->property(scrollRoomProperty).toInt();
}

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
    int top = 0;
    if (m_ceiling && screen->isAncestorOf(m_ceiling) && m_ceiling->isVisibleTo(screen))
        top = m_ceiling->mapTo(screen, QPoint(0, m_ceiling->height())).y();
    int bottom = screen->height();
    if (m_floor && screen->isAncestorOf(m_floor) && m_floor->isVisibleTo(screen))
        bottom = m_floor->mapTo(screen, QPoint(0, 0)).y();
    const int width = screen->width();
    const int needed = m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(width)
                                                     : m_column->totalSizeHint().height();
    const int height = std::clamp(needed, 0, std::max(0, bottom - top));
    setGeometry(0, bottom - height, width, height);
    if (anyShown)
        raise();
    setVisible(anyShown);
    reserveScrollRoom(anyShown ? bottom - height : bottom);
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
        }
        setScrollRoom(page, covered);
    }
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
