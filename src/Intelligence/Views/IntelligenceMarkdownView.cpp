/*
 * Paints a Markdown answer in one widget from a shared layout, with child widgets for the tables
 * and the note on omissions. Once the layout is read, a timer builds its entries in short slices,
 * then measures again those whose heights are estimates; painting measures the entries it meets
 * without waiting for that. Entry positions come from the layout and are moved down by the note's
 * height. Table widgets are made near the visible region and deleted far from it. The selection is
 * a pair of places, each an entry and a character position, read by both painting and copying.
 */
#include "Intelligence/Views/IntelligenceMarkdownView.h"

#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleClipboard.h"
#include "Design/ConsoleEyebrow.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Intelligence/IntelligenceInlineMarkdown.h"
#include "Intelligence/Views/IntelligenceMarkdownLayout.h"
#include "Intelligence/Views/IntelligenceMarkdownTable.h"
#include "Intelligence/Views/IntelligenceSidewaysScroller.h"
#include "Intelligence/Views/IntelligenceTextLayout.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Kind = IntelligenceMarkdownLayout::Kind;

constexpr int blockSpacing = IntelligenceMarkdownLayout::blockSpacing;
constexpr qreal plateCornerRadius = 7;
constexpr int noteInset = 12;
constexpr int noteSpacing = 5;
// What is laid out in one slice between the window's events, and for the first frame: about a
// tall window's worth.
constexpr qint64 sliceMilliseconds = 8;
constexpr int firstScreenHeight = 1600;
// A wrapped answer asks for this many average characters per line.
constexpr int preferredCharactersPerLine = 72;
constexpr int narrowestWidth = 60;

} // namespace

IntelligenceMarkdownView::IntelligenceMarkdownView(const QString& source, QWidget* parent)
    : IntelligenceMarkdownView(std::make_shared<IntelligenceMarkdownLayout>(source), parent)
{
}

IntelligenceMarkdownView::IntelligenceMarkdownView(
    std::shared_ptr<IntelligenceMarkdownLayout> layout, QWidget* parent)
    : QWidget(parent), m_layout(std::move(layout))
{
    setObjectName(QStringLiteral("intelligenceMarkdown"));
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, moves arrive only while a button is held, and the pointer could not change
    // shape over a link.
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes the parent's layout ask heightForWidth(), since wrapped text grows taller as the width
    // shrinks.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A temporary scroll bar supplies the height the current style gives one.
    m_layout->setScrollBarExtent(QScrollBar(Qt::Horizontal).sizeHint().height());
    // With an interval of 0 a slice runs once the waiting events are handled; being single shot,
    // it repeats only when scheduleWork() starts it again.
    m_work.setSingleShot(true);
    m_work.setInterval(0);
    connect(&m_work, &QTimer::timeout, this, &IntelligenceMarkdownView::workOnce);
    // The layout is shared, so it may have been read before this view was made, and then there is
    // no signal to wait for.
    if (m_layout->isRead())
        onReadingArrived();
    else
        connect(m_layout.get(), &IntelligenceMarkdownLayout::readingArrived, this,
                &IntelligenceMarkdownView::onReadingArrived);
}

IntelligenceMarkdownView::~IntelligenceMarkdownView() = default;

// Adds the note at most once, guarded by m_omissions, and starts the slices of work. It runs from
// the constructor or from the layout's signal.
void IntelligenceMarkdownView::onReadingArrived()
{
    const QStringList omissions = m_layout->reading().omissions;
    if (!omissions.isEmpty() && !m_omissions) {
        // What the limits left out is said first, where the answer starts.
        auto* note = new ConsoleBorderedPlate(ConsoleTheme::slateViolet().withOpacity(0.09),
                                              ConsoleTheme::slateViolet().withOpacity(0.3),
                                              plateCornerRadius, this);
        note->setObjectName(QStringLiteral("markdownOmissions"));
        auto* lines = new QVBoxLayout(note);
        lines->setContentsMargins(noteInset, noteInset, noteInset, noteInset);
        lines->setSpacing(noteSpacing);
        lines->addWidget(new ConsoleEyebrow(QStringLiteral("Part of This Answer Is Not Shown"),
                                            ConsoleTheme::violetSoft(), note));
        for (const QString& omission : omissions) {
            auto* line = new ConsoleTextLabel(omission, ConsoleFont::secondary(),
                                              ConsoleTheme::secondaryInk(), note);
            line->setObjectName(QStringLiteral("markdownOmission"));
            lines->addWidget(line);
        }
        m_omissions = note;
        note->show();
    }
    // The height now includes the note and the entries, so the parent's layout has to ask for it
    // again. The note gets its geometry in resizeEvent().
    updateGeometry();
    scheduleWork();
}

QList<IntelligenceMarkdownBlock> IntelligenceMarkdownView::blocks() const
{
    return m_layout->reading().blocks;
}

QStringList IntelligenceMarkdownView::omissions() const
{
    return m_layout->reading().omissions;
}

// Asks for more than the completed() signal does: after a change of width all entries can be built
// while some heights are still estimates.
bool IntelligenceMarkdownView::isComplete() const
{
    return m_layout->isComplete() && !m_layout->hasEstimates();
}

// Covers entries that are not built yet, so a caller that needs a text layout compares each index
// with builtCount() first.
QList<int> IntelligenceMarkdownView::textEntries() const
{
    QList<int> entries;
    for (int i = 0; i < m_layout->entryCount(); ++i)
        if (IntelligenceMarkdownLayout::holdsText(m_layout->entry(i).kind))
            entries.append(i);
    return entries;
}

// Reads the parsed blocks rather than the text layouts, so it also covers entries not built yet.
// Code is taken as written, because stars and underscores in it are not markup.
QStringList IntelligenceMarkdownView::texts() const
{
    QStringList texts;
    for (const int index : textEntries()) {
        const IntelligenceMarkdownLayout::Entry& entry = m_layout->entry(index);
        const IntelligenceMarkdownBlock& block = m_layout->reading().blocks[entry.block];
        if (entry.kind == Kind::code)
            texts.append(block.text);
        else
            texts.append(IntelligenceInlineMarkdown::plainText(IntelligenceInlineMarkdown::parse(
                entry.kind == Kind::listItem ? block.items[entry.item].text : block.text)));
    }
    return texts;
}

// The offset between layout coordinates, which start at 0, and widget coordinates, which start
// above the note. Code that compares a widget position with an entry's place must subtract it
// first.
int IntelligenceMarkdownView::contentTop() const
{
    if (!m_omissions)
        return 0;
    return m_omissions->heightForWidth(width()) + blockSpacing;
}

// With a contentTop() of 70, an entry at 200 in the layout is drawn at 270. The rectangle is only
// as good as the entry's height, which may be an estimate until ensureExact() has run.
QRect IntelligenceMarkdownView::entryRect(int index) const
{
    const IntelligenceMarkdownLayout::Entry& entry = m_layout->entry(index);
    return QRect(0, contentTop() + entry.top, width(), entry.height);
}

bool IntelligenceMarkdownView::hasHeightForWidth() const
{
    return true;
}

int IntelligenceMarkdownView::heightForWidth(int width) const
{
    const int note = m_omissions ? m_omissions->heightForWidth(width) + blockSpacing : 0;
    // This changes the layout from a const method. The test on builtCount() limits it to the time
    // before anything is built, so a parent that later tries several widths does not disturb the
    // entries in use.
    if (m_layout->builtCount() == 0 && m_layout->isRead() && m_layout->entryCount() > 0) {
        // The first screens are laid out as soon as a width is known, so the first frame that
        // shows the answer shows its text.
        m_layout->setWidth(width);
        QElapsedTimer clock;
        clock.start();
        m_layout->buildSome(clock, sliceMilliseconds, firstScreenHeight);
    }
    // The width asked about need not be the current one, so the answer is an estimate and measures
    // nothing.
    return note + m_layout->estimatedHeight(width);
}

QSize IntelligenceMarkdownView::sizeHint() const
{
    // At an average of 7.5 pixels per character, 72 characters make a preferred width of 540, and
    // the height follows from that.
    const int width =
        int(QFontMetricsF(ConsoleFont::body()).averageCharWidth() * preferredCharactersPerLine);
    return QSize(width, heightForWidth(width));
}

QSize IntelligenceMarkdownView::minimumSizeHint() const
{
    return QSize(narrowestWidth, 0);
}

void IntelligenceMarkdownView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_omissions)
        m_omissions->setGeometry(0, 0, width(), m_omissions->heightForWidth(width()));
    // The order matters: the new width moves the entries, the tables are placed from those
    // positions, and only then can it be told which of them are in view. Work is scheduled last
    // because the new width can leave estimates behind.
    m_layout->setWidth(width());
    placeTables();
    showTablesInView();
    scheduleWork();
}

// Does nothing when no work is left or a slice is already waiting, so callers need not check
// either.
void IntelligenceMarkdownView::scheduleWork()
{
    const bool pending = !m_layout->isComplete() || m_layout->hasEstimates();
    if (pending && !m_work.isActive())
        m_work.start();
}

// One slice of work between the window's events: further entries of an answer still being laid
// out, or entries measured again at a new width.
void IntelligenceMarkdownView::workOnce()
{
    // Leaves without scheduling another slice; onReadingArrived() or the next resize starts the
    // work again.
    if (!m_layout->isRead() || width() <= 0)
        return;
    QElapsedTimer clock;
    clock.start();
    if (!m_layout->isComplete()) {
        // The new entries begin at the old height: when 900 grows to 1300, the 400 pixels below
        // 900 are repainted.
        const int before = m_layout->height();
        if (m_layout->buildSome(clock, sliceMilliseconds)) {
            // Only what was added is drawn anew, and only where it shows.
            updateGeometry();
            showTablesInView();
            update(QRect(0, contentTop() + before, width(), m_layout->height() - before));
        }
    } else if (m_layout->hasEstimates()) {
        // The top of the visible part in layout coordinates. Scrolled to 1000 under a contentTop()
        // of 70 it is 930; at the very top it would be -70, which the call below raises to 0.
        const int anchor = visibleRegion().boundingRect().top() - contentTop();
        const int shift = m_layout->refineSome(clock, sliceMilliseconds, std::max(0, anchor));
        // What is in view was measured when it was drawn: only the places below and above it
        // change, and the window draws what moves.
        updateGeometry();
        placeTables();
        // Has to come after updateGeometry(), which posts the layout request that keepInView()
        // delivers before it scrolls.
        keepInView(shift);
    }
    // Announced once in the view's life, as soon as every entry is built. The flag keeps later
    // slices, such as those after a resize, from announcing it again.
    if (m_layout->isComplete() && !m_announcedComplete) {
        m_announcedComplete = true;
        emit completed();
    }
    scheduleWork();
}

// Runs queued from ensureExact() when a measured entry changed the answer's height. Entries below
// it have moved, so tables are placed again, those that came near are made, and the whole widget
// is repainted.
void IntelligenceMarkdownView::grow()
{
    updateGeometry();
    placeTables();
    showTablesInView();
    update();
}

// Entries above what the user sees changed height: the scroll area moves by as much, so the
// text in view stays where it was.
void IntelligenceMarkdownView::keepInView(int shift)
{
    if (shift == 0)
        return;
    QScrollArea* area = enclosingScrollArea();
    if (!area)
        return;
    // The scroll area learns the answer's new height first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // A scroll bar cuts its value off at its maximum. With a stale maximum of 1000, moving from
    // 990 by 40 would stop at 1000 instead of reaching 1030.
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->value() + shift);
}

// Finds the nearest scroll area however deep the view is nested in it; null when there is none,
// and then keepInView() leaves the position alone.
QScrollArea* IntelligenceMarkdownView::enclosingScrollArea() const
{
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(ancestor))
            return area;
    return nullptr;
}

// Replaces an estimated height by a measured one, so that the entry's rectangle and text layout
// fit the current width. Callers use it on built entries, before they read either. Since painting
// calls it too, the follow-up is queued rather than run in place.
void IntelligenceMarkdownView::ensureExact(int index)
{
    if (m_layout->entry(index).exact)
        return;
    if (m_layout->measure(index))
        // The answer's height changed: its holder learns it after this paint.
        QMetaObject::invokeMethod(this, &IntelligenceMarkdownView::grow, Qt::QueuedConnection);
}

// The keys of m_tables are entry indexes, so a table's place can be read from the layout at any
// time.
void IntelligenceMarkdownView::placeTables()
{
    for (auto table = m_tables.begin(); table != m_tables.end(); ++table)
        if (*table)
            (*table)->setGeometry(entryRect(table.key()));
}

// Deletes the tables far from the visible region, then makes the missing ones near it. When
// nothing is visible, as in a hidden view, the existing tables are left as they are.
void IntelligenceMarkdownView::showTablesInView()
{
    const QRect visible = visibleRegion().boundingRect();
    if (visible.isEmpty())
        return;
    // Tables a screen away are made ready; those several screens away go.
    const QRect near = visible.adjusted(0, -visible.height(), 0, visible.height());
    // If 5000 to 5800 is visible, tables that touch 4200 to 6600 are made and those outside 1800
    // to 9000 are deleted. The gap between the two ranges keeps a small scroll back and forth from
    // making and deleting the same table repeatedly.
    const QRect kept = visible.adjusted(0, -4 * visible.height(), 0, 4 * visible.height());
    for (auto table = m_tables.begin(); table != m_tables.end();) {
        if (*table && !entryRect(table.key()).intersects(kept)) {
            // The plate takes its scroller and table with it, and so the table's selection and
            // sideways position; a table made again later starts without them.
            delete table->data();
            table = m_tables.erase(table);
        } else {
            ++table;
        }
    }
    // Entries run from top to bottom, so the loop starts at the first one near the view and can
    // stop at the first one below.
    const int first = m_layout->entryAt(near.top() - contentTop());
    for (int i = first; i < m_layout->builtCount(); ++i) {
        const QRect rect = entryRect(i);
        if (rect.top() > near.bottom())
            break;
        if (m_layout->entry(i).kind != Kind::table || m_tables.value(i))
            continue;
        auto* plate =
            new ConsoleBorderedPlate(ConsoleTheme::surfaceRecessed(), plateCornerRadius, this);
        plate->setObjectName(QStringLiteral("markdownTable"));
        auto* scroller = new IntelligenceSidewaysScroller(plate);
        // Made without a parent; setWidget() below hands its ownership to the scroller.
        auto* table = new IntelligenceMarkdownTable(m_layout->tableModel(i));
        connect(table, &IntelligenceMarkdownTable::linkActivated, this,
                &IntelligenceMarkdownView::openLink);
        scroller->setWidget(table);
        // The plate shows through the grid (the scroll area fills its widget by default).
        table->setAutoFillBackground(false);
        auto* layout = new QVBoxLayout(plate);
        // The plate's hairline stays visible around the scrolling area.
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(scroller);
        plate->setGeometry(rect);
        plate->show();
        m_tables.insert(i, plate);
        // Tab meets the table where it stands in the answer, after those above it.
        QWidget* previous = this;
        // Looks for the closest existing table above this one. With tables at entries 3, 9 and 20
        // and a new one at 12, Tab goes from the scroller at 9 to the new one; with none above, it
        // comes from the view itself.
        int nearest = -1;
        for (auto above = m_tables.cbegin(); above != m_tables.cend(); ++above)
            if (above.key() < i && above.key() > nearest && *above) {
                nearest = above.key();
                previous = (*above)->findChild<IntelligenceSidewaysScroller*>();
            }
        QWidget::setTabOrder(previous, scroller);
    }
}

// Holds only the tables that have a widget at the moment, in the order of the child widgets, which
// need not be their order in the answer.
QList<IntelligenceMarkdownTable*> IntelligenceMarkdownView::tables() const
{
    return findChildren<IntelligenceMarkdownTable*>();
}

void IntelligenceMarkdownView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    const int top = contentTop();
    bool tableMissing = false;
    for (int i = m_layout->entryAt(dirty.top() - top); i < m_layout->builtCount(); ++i) {
        // Measured before its rectangle is read, because measuring can change the entry's height
        // and move those after it. Each round therefore works with up-to-date positions.
        ensureExact(i);
        const QRect rect = entryRect(i);
        if (rect.top() > dirty.bottom())
            break;
        if (m_layout->entry(i).kind == Kind::table && !m_tables.value(i))
            tableMissing = true;
        paintEntry(painter, i);
    }
    // Child widgets are not made in the middle of a paint. The queued call makes them afterwards,
    // and until then the card from paintEntry() holds their place.
    if (tableMissing)
        QMetaObject::invokeMethod(this, &IntelligenceMarkdownView::showTablesInView,
                                  Qt::QueuedConnection);
}

// A divider and a table are finished in their own case and return. Other kinds draw at most a card
// or a marker there and go on to the shared text drawing at the end, which expects the entry to be
// measured, as paintEvent() has done.
void IntelligenceMarkdownView::paintEntry(QPainter& painter, int index)
{
    const QRect rect = entryRect(index);
    const IntelligenceMarkdownLayout::Entry& entry = m_layout->entry(index);
    switch (entry.kind) {
    case Kind::divider:
        painter.fillRect(QRect(0, rect.center().y(), rect.width(), 1),
                         ConsoleTheme::hairline().resolved());
        return;
    case Kind::table:
        // The table's own widget lies over this until it is made.
        ConsoleCardPainter::fillCard(painter, rect, plateCornerRadius,
                                     ConsoleTheme::surfaceRecessed().resolved());
        return;
    case Kind::code:
        ConsoleCardPainter::fillCard(painter, rect, plateCornerRadius,
                                     ConsoleTheme::surfaceRecessed().resolved());
        ConsoleCardPainter::strokeCardBorder(painter, rect, plateCornerRadius,
                                             ConsoleTheme::hairline().resolved());
        break;
    case Kind::listItem:
        painter.setFont(ConsoleFont::body());
        painter.setPen(ConsoleTheme::electricBlue().resolved());
        // The marker's box is as wide as the offset of the item's text, so it ends where the text
        // begins.
        painter.drawText(
            QRect(rect.left(), rect.top(), m_layout->textOffset(index).x(), rect.height()),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_layout->marker(index));
        break;
    default:
        break;
    }
    IntelligenceTextLayout* text = m_layout->textLayout(index);
    text->draw(painter, rect.topLeft() + m_layout->textOffset(index),
               ConsoleTheme::primaryInk().resolved(), ConsoleTheme::electricBlue().resolved(),
               palette(), selectionIn(index));
}

// The index counts text entries only. In an answer of a paragraph, a table and two more
// paragraphs, index 1 means entry 2. An index out of range, or a text not built yet, gives a null
// rectangle.
QRect IntelligenceMarkdownView::textRect(int index)
{
    const QList<int> entries = textEntries();
    if (index < 0 || index >= entries.size() || entries[index] >= m_layout->builtCount())
        return QRect();
    const int entry = entries[index];
    ensureExact(entry);
    const IntelligenceTextLayout* text = m_layout->textLayout(entry);
    return QRect(entryRect(entry).topLeft() + m_layout->textOffset(entry),
                 QSize(int(m_layout->textWidth(entry)), int(std::ceil(text->height()))));
}

// Gives the first match from the top, or a null point. Entries are built in order, so the search
// can end at the first one that is not built.
QPoint IntelligenceMarkdownView::linkPosition(const QUrl& url)
{
    for (const int index : textEntries()) {
        if (index >= m_layout->builtCount())
            break;
        ensureExact(index);
        if (const auto point = m_layout->textLayout(index)->linkPoint(url))
            return (entryRect(index).topLeft() + m_layout->textOffset(index) + *point).toPoint();
    }
    return QPoint();
}

// Turns a point in the widget into an entry and a character position. Over a table or a divider,
// nearest decides: a link lookup gets an empty place, with a negative entry, while a selection
// gets the closest text, so a drag can pass across.
IntelligenceMarkdownView::Place IntelligenceMarkdownView::placeAt(const QPoint& point, bool nearest)
{
    const int built = m_layout->builtCount();
    if (built == 0)
        return {};
    // A point below everything built so far counts as being in the last built entry.
    int index = std::min(m_layout->entryAt(point.y() - contentTop()), built - 1);
    if (!IntelligenceMarkdownLayout::holdsText(m_layout->entry(index).kind)) {
        if (!nearest)
            return {};
        // Between texts (a table, a divider): the end of the text before it, else the start of
        // the one after.
        int before = index;
        while (before >= 0 && !IntelligenceMarkdownLayout::holdsText(m_layout->entry(before).kind))
            --before;
        if (before >= 0)
            return {before, m_layout->textLayout(before)->length()};
        int after = index;
        while (after < built && !IntelligenceMarkdownLayout::holdsText(m_layout->entry(after).kind))
            ++after;
        return after < built ? Place{after, 0} : Place{};
    }
    // The character under the point depends on where the lines break, so the entry must be
    // measured at the current width before it is asked.
    ensureExact(index);
    const QPoint origin = entryRect(index).topLeft() + m_layout->textOffset(index);
    return {index, m_layout->textLayout(index)->positionAt(point - origin)};
}

std::optional<QUrl> IntelligenceMarkdownView::linkAt(const QPoint& point)
{
    const Place place = placeAt(point, false);
    if (place.entry < 0)
        return std::nullopt;
    const QPoint origin = entryRect(place.entry).topLeft() + m_layout->textOffset(place.entry);
    return m_layout->textLayout(place.entry)->linkAt(point - origin);
}

// Gives the selected part of one entry, or nothing when the entry lies outside the selection. A
// drag from entry 2, position 5, to entry 4, position 3, gives 5 to the end in entry 2, all of
// entry 3 and 0 to 3 in entry 4. Dragging upwards gives the same, because the two places are put
// in order first.
std::optional<std::pair<int, int>> IntelligenceMarkdownView::selectionIn(int index) const
{
    if (m_anchor.entry < 0 || m_cursor.entry < 0)
        return std::nullopt;
    const auto before = [](const Place& a, const Place& b) {
        return a.entry < b.entry || (a.entry == b.entry && a.position < b.position);
    };
    const Place start = before(m_cursor, m_anchor) ? m_cursor : m_anchor;
    const Place end = before(m_cursor, m_anchor) ? m_anchor : m_cursor;
    if (index < start.entry || index > end.entry)
        return std::nullopt;
    const int from = index == start.entry ? start.position : 0;
    // The largest int stands for the end of the text, so the entry's length need not be known
    // here.
    const int to = index == end.entry ? end.position : std::numeric_limits<int>::max();
    return std::pair{from, to};
}

QString IntelligenceMarkdownView::selectedText() const
{
    QStringList parts;
    // Without a selection the lower index is negative and the loop does not run. Tables and
    // dividers inside the range add nothing to the copied text.
    for (int i = std::min(m_anchor.entry, m_cursor.entry);
         i >= 0 && i <= std::max(m_anchor.entry, m_cursor.entry); ++i) {
        const auto range = selectionIn(i);
        if (!range || !IntelligenceMarkdownLayout::holdsText(m_layout->entry(i).kind))
            continue;
        parts.append(m_layout->textLayout(i)->text(range->first, range->second));
    }
    const QString text = parts.join(u'\n');
    return text.isEmpty() ? QString() : text;
}

void IntelligenceMarkdownView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    // The link is only remembered here. It opens on release, provided no drag has started and the
    // pointer is still over it.
    m_pressedLink = linkAt(point);
    m_anchor = m_cursor = placeAt(point, true);
    update();
}

void IntelligenceMarkdownView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton) {
        const Place place = placeAt(point, true);
        // Places are compared rather than points, so a small tremble that stays at one character
        // position keeps the pressed link and the click still opens it.
        if (m_anchor.entry >= 0 &&
            (place.entry != m_cursor.entry || place.position != m_cursor.position)) {
            // Dragging from a link selects rather than opens.
            m_pressedLink.reset();
            m_cursor = place;
            update();
        }
        return;
    }
    const bool overText = placeAt(point, false).entry >= 0;
    setCursor(linkAt(point) ? Qt::PointingHandCursor
                            : (overText ? Qt::IBeamCursor : Qt::ArrowCursor));
}

void IntelligenceMarkdownView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Taking the link out of m_pressedLink means one press can open it at most once.
    const std::optional<QUrl> link = std::exchange(m_pressedLink, std::nullopt);
    if (link && linkAt(event->position().toPoint()) == link)
        openLink(*link);
}

void IntelligenceMarkdownView::keyPressEvent(QKeyEvent* event)
{
    // With nothing selected, the copy key goes on to the base class, which leaves it for a parent
    // widget to handle.
    if (event->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
        ConsoleClipboard::copy(this, selectedText());
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        const QList<int> entries = textEntries();
        // The end of the selection is the length of the last text, which is known only once that
        // entry is built. Until then the key changes nothing.
        if (!entries.isEmpty() && entries.last() < m_layout->builtCount()) {
            m_anchor = {entries.first(), 0};
            m_cursor = {entries.last(), m_layout->textLayout(entries.last())->length()};
            update();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void IntelligenceMarkdownView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // A popup such as a context menu takes the focus only for a while, so the selection stays. Any
    // other loss of focus clears it.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    m_anchor = m_cursor = Place();
    update();
}

// Links from the text and from the tables both end here. Returns false when openableLink() refuses
// the address or the desktop reports that it could not open it.
bool IntelligenceMarkdownView::openLink(const QUrl& url)
{
    const auto openable = IntelligenceInlineMarkdown::openableLink(url.toString());
    return openable && QDesktopServices::openUrl(*openable);
}
