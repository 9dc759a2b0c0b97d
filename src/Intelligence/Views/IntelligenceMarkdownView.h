#pragma once

#include <QUrl>
#include <QWidget>

class IntelligenceRichText;
struct IntelligenceMarkdownBlock;

// An answer's Markdown laid out block by block, 11 points apart: headings, paragraphs, lists
// with their markers, tables in a horizontally scrolling plate, and dividers. The text of each
// block is styled inline and selectable; a click on a link opens it in the browser only when it
// is a web address.
class IntelligenceMarkdownView : public QWidget
{
    Q_OBJECT

public:
    explicit IntelligenceMarkdownView(const QString& source, QWidget* parent = nullptr);

    const QString& source() const { return m_source; }
    // Every text of the view, in reading order (the tests read what is shown through it).
    QList<IntelligenceRichText*> texts() const;

    // Opens a link in the desktop's browser, but only an http or https address.
    static bool openLink(const QUrl& url);

private:
    QWidget* blockWidget(const IntelligenceMarkdownBlock& block);
    IntelligenceRichText* text(const QString& markdown, const QFont& font, QWidget* parent);

    QString m_source;
};
