#pragma once

#include "Intelligence/IntelligenceMarkdown.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>

#include <limits>
#include <memory>

class IntelligenceMarkdownTableModel;
class IntelligenceTextLayout;

// An answer's Markdown laid out for the transcript, apart from any widget: its reading (made off
// the window's thread when the answer is long), the entries drawn one under another (headings,
// paragraphs, list items, code, dividers and tables), each one's place and height at the width
// laid out last, and the text layouts of the entries drawn lately. An answer's layout is made
// once and kept while the answer stays in the conversation, so a screen built again, or a window
// made wider, starts from it.
//
// Entries are laid out in order, in slices (buildSome): an answer shows its first screens at once
// and grows at its end, and each slice costs only what it adds. At another width the heights are
// first estimated from the last ones (a resize costs no new layout) and then measured again
// (refineSome), where the view is first.
class IntelligenceMarkdownLayout : public QObject
{
    Q_OBJECT

public:
    enum class Kind
    {
        heading,
        paragraph,
        listItem,
        code,
        divider,
        table
    };

    // Points between one block and the next.
    static constexpr int blockSpacing = 11;

    // Headings, paragraphs, list items and code hold text; dividers and tables do not.
    static bool holdsText(Kind kind) { return kind != Kind::divider && kind != Kind::table; }

    struct Entry
    {
        Kind kind = Kind::paragraph;
        // The block of the reading, and the item of a list.
        int block = 0;
        int item = -1;
        int top = 0;
        int height = 0;
        // Lines of text and height when last measured, and the width of text they were measured
        // at. Estimates at other widths start from these, never from an estimate, so a width
        // left and come back to gives the heights measured there again.
        int lines = 1;
        int measuredHeight = 0;
        qreal measuredWidth = -1;
        // Measured at the current width, not estimated.
        bool exact = false;
    };

    explicit IntelligenceMarkdownLayout(const QString& source, QObject* parent = nullptr);
    ~IntelligenceMarkdownLayout() override;

    bool isRead() const { return m_read; }
    const IntelligenceMarkdownReading& reading() const { return m_reading; }

    int entryCount() const { return int(m_entries.size()); }
    const Entry& entry(int index) const { return m_entries[index]; }
    // Entries laid out so far, from the first; the rest are not shown yet.
    int builtCount() const { return m_built; }
    bool isComplete() const { return m_read && m_built == entryCount(); }
    // Some built entry's height is an estimate at the current width.
    bool hasEstimates() const { return m_estimates > 0; }

    int width() const { return m_width; }
    // A new width: the built entries' heights become estimates until measured again.
    void setWidth(int width);
    // The height of what is built, laid out at the current width.
    int height() const;
    // The height at another width, estimated from the current heights.
    int estimatedHeight(int width) const;
    // The first built entry whose bottom lies below y.
    int entryAt(int y) const;

    // Lays out further entries until the time is spent, or the height reached when one is
    // given; gives whether any was added.
    bool buildSome(const QElapsedTimer& clock, qint64 milliseconds,
                   int untilHeight = std::numeric_limits<int>::max());
    // Measures estimated entries again until the time is spent; gives how far the entries below
    // `anchor` (the top of what the user sees) moved.
    int refineSome(const QElapsedTimer& clock, qint64 milliseconds, int anchor);
    // Measures one entry at the current width; gives whether its height changed (the places of
    // the entries after it are then made again).
    bool measure(int index);

    // The entry's text laid out at the current width, made again when it was let go; null for a
    // divider and a table.
    IntelligenceTextLayout* textLayout(int index);
    // The width the entry's text is laid out at.
    qreal textWidth(int index) const;
    // Where an entry's text starts, from the entry's top left corner.
    QPoint textOffset(int index) const;
    // A table entry's cells.
    std::shared_ptr<const IntelligenceMarkdownTableModel> tableModel(int index);
    // A list item's marker.
    QString marker(int index) const;

    // The height of a horizontal scroll bar under a table wider than the answer.
    void setScrollBarExtent(int extent) { m_scrollBarExtent = extent; }

signals:
    // The reading arrived from its worker.
    void readingArrived();

private:
    void adopt(IntelligenceMarkdownReading reading);
    void placeFrom(int index);
    // As measure(), leaving the places to the caller.
    bool measureOnly(int index);
    int gapBefore(int index) const;
    int fixedHeight(int index) const;
    int tableHeight(int index);
    int estimate(const Entry& entry, int width) const;
    qreal markerColumn(int block) const;
    const IntelligenceMarkdownBlock& blockOf(int index) const
    {
        return m_reading.blocks[m_entries[index].block];
    }

    bool m_read = false;
    IntelligenceMarkdownReading m_reading;
    QFutureWatcher<IntelligenceMarkdownReading> m_reader;
    QList<Entry> m_entries;
    int m_built = 0;
    int m_estimates = 0;
    int m_width = 0;
    int m_scrollBarExtent = 0;
    // The width of each list's widest marker.
    mutable QHash<int, qreal> m_markerColumns;
    QHash<int, std::shared_ptr<const IntelligenceMarkdownTableModel>> m_tables;
    // Text layouts of entries drawn or measured lately, and when each was last asked for.
    QHash<int, std::shared_ptr<IntelligenceTextLayout>> m_texts;
    QHash<int, quint64> m_textUse;
    quint64 m_uses = 0;
};
