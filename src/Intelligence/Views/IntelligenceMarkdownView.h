#pragma once

#include "Intelligence/IntelligenceMarkdown.h"

#include <QUrl>
#include <QWidget>

class IntelligenceMarkdownTable;
class IntelligenceRichText;
class QVBoxLayout;

// An answer's Markdown laid out block by block, 11 points apart: headings, paragraphs, lists
// with their markers, tables drawn whole in a horizontally scrolling plate, code in a monospaced
// plate, and dividers. The text of each block is styled inline and selectable; a click on a link
// opens it in the browser only when it is a web address. A long answer shows its first screens
// at once and builds the rest in short slices between the window's events.
class IntelligenceMarkdownView : public QWidget
{
    Q_OBJECT

public:
    explicit IntelligenceMarkdownView(const QString& source, QWidget* parent = nullptr);

    const QString& source() const { return m_source; }
    // Every text of the view built so far, in reading order (the tests read what is shown
    // through it); the tables are their own.
    QList<IntelligenceRichText*> texts() const;
    QList<IntelligenceMarkdownTable*> tables() const;
    // Every block is built.
    bool isComplete() const;

    // Opens a link in the desktop's browser, but only an http or https address.
    static bool openLink(const QUrl& url);

signals:
    // The last block of a long answer was built.
    void completed();

private:
    // Builds the next block; gives how many characters of text it holds.
    qsizetype addNextBlock();
    void addRemainingBlocks();
    QWidget* blockWidget(const IntelligenceMarkdownBlock& block);
    IntelligenceRichText* text(const QString& markdown, const QFont& font, QWidget* parent);

    QString m_source;
    QList<IntelligenceMarkdownBlock> m_blocks;
    qsizetype m_nextBlock = 0;
    QVBoxLayout* m_column;
};
