#pragma once

#include "Intelligence/IntelligenceMarkdown.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>

class IntelligenceMarkdownLayout;
class IntelligenceMarkdownTable;
class QScrollArea;

// An answer's Markdown drawn as one widget, 11 points between blocks: headings, paragraphs,
// lists with their markers, code in a monospaced plate, dividers, and tables in a horizontally
// scrolling plate. The text is styled inline and can be selected with the mouse across blocks
// and copied; a click on a link opens it in the browser only when it is a web address. When the
// answer was cut at one of the reading's limits, a note above it says what is not shown.
//
// It draws from an IntelligenceMarkdownLayout, which the transcript keeps while the answer
// stays: a long answer shows its first screens at once and grows at its end in short slices
// between the window's events, only what is in view is laid out when the width changes (the rest
// follows in slices, the text in view held in place), and a screen built again starts from what
// was laid out.
class IntelligenceMarkdownView : public QWidget
{
    Q_OBJECT

public:
    explicit IntelligenceMarkdownView(const QString& source, QWidget* parent = nullptr);
    explicit IntelligenceMarkdownView(std::shared_ptr<IntelligenceMarkdownLayout> layout,
                                      QWidget* parent = nullptr);
    ~IntelligenceMarkdownView() override;

    // The blocks read from the answer (none before a long answer's reading arrives).
    QList<IntelligenceMarkdownBlock> blocks() const;
    // The text of every heading, paragraph, list item and code block, in reading order.
    QStringList texts() const;
    // Where a text of texts() is drawn, laid out at the current width.
    QRect textRect(int index);
    // The middle of the first character of a link, in widget coordinates; null without it.
    QPoint linkPosition(const QUrl& url);
    QString selectedText() const;
    // The tables in view (a table far from view has no widget).
    QList<IntelligenceMarkdownTable*> tables() const;
    // What the reading's limits left out, one sentence each.
    QStringList omissions() const;
    // Every block is laid out, at the current width.
    bool isComplete() const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Opens a link in the desktop's browser, but only an http or https address.
    static bool openLink(const QUrl& url);

signals:
    // The last block of a long answer was laid out.
    void completed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Place
    {
        int entry = -1;
        int position = 0;
    };

    void onReadingArrived();
    void workOnce();
    void scheduleWork();
    void grow();
    int contentTop() const;
    QRect entryRect(int index) const;
    // The entry laid out at the current width, when it is not yet: in view it must be exact.
    void ensureExact(int index);
    void keepInView(int shift);
    QScrollArea* enclosingScrollArea() const;
    // Table widgets for the tables near the visible part; those far away go.
    void showTablesInView();
    void placeTables();
    void paintEntry(QPainter& painter, int index);
    Place placeAt(const QPoint& point, bool nearest);
    std::optional<QUrl> linkAt(const QPoint& point);
    std::optional<std::pair<int, int>> selectionIn(int index) const;
    QList<int> textEntries() const;

    std::shared_ptr<IntelligenceMarkdownLayout> m_layout;
    QWidget* m_omissions = nullptr;
    QTimer m_work;
    QHash<int, QPointer<QWidget>> m_tables;
    bool m_announcedComplete = false;
    Place m_anchor;
    Place m_cursor;
    std::optional<QUrl> m_pressedLink;
};
