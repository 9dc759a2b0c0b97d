#pragma once

#include "Design/ConsoleColor.h"
#include "Intelligence/IntelligenceInlineMarkdown.h"

#include <QHash>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

// One run of Markdown text drawn in a font and an adaptive colour: strong, emphasis, code and
// strikethrough styled, web links in electric blue. The document is built from the inline runs
// with text formats, never from markup, so whatever the service wrote shows as written. The
// text can be selected with the mouse and copied; a click on a link reports it, and only web
// links are links at all. Wrapped text takes the width it is given; unwrapped text (a table
// cell) takes the width of its line.
class IntelligenceRichText : public QWidget
{
    Q_OBJECT

public:
    IntelligenceRichText(const QString& markdown, const QFont& font, const ConsoleColor& color,
                         QWidget* parent = nullptr);
    // Text shown exactly as given, with no inline reading at all (a question as typed).
    static IntelligenceRichText* plain(const QString& text, const QFont& font,
                                       const ConsoleColor& color, QWidget* parent = nullptr);

    QString plainText() const { return IntelligenceInlineMarkdown::plainText(m_runs); }
    const QList<IntelligenceInlineRun>& runs() const { return m_runs; }
    // The links in reading order.
    QList<QUrl> links() const;
    // Where the link's first character is drawn, in widget coordinates; null when there is none.
    QPoint linkPosition(const QUrl& url) const;

    void setColor(const ConsoleColor& color);
    // Space added below every line, in points.
    void setLineSpacing(qreal extra);
    void setWraps(bool wraps);
    QString selectedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    void linkActivated(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    IntelligenceRichText(QList<IntelligenceInlineRun> runs, const QFont& font,
                         const ConsoleColor& color, QWidget* parent);
    void buildDocument();
    // Line spacing and wrapping over the whole document.
    void applyLayoutOptions();
    void layOut(qreal width) const;
    qreal idealWidth() const;
    QPointF documentPoint(const QPoint& widgetPoint) const;
    int positionAt(const QPoint& widgetPoint) const;
    QString anchorAt(const QPoint& widgetPoint) const;

    QList<IntelligenceInlineRun> m_runs;
    ConsoleColor m_color;
    qreal m_lineSpacing = 0;
    bool m_wraps = true;
    // Laid out on demand for the width asked about; mutable because measuring is not a change.
    mutable QTextDocument m_document;
    // What measuring found, until the text or its form changes: the width the text asks for
    // (-1 before it was measured) and the height at each width asked about.
    mutable qreal m_idealWidth = -1;
    mutable QHash<int, int> m_heights;
    ConsoleAppearance m_builtFor = ConsoleAppearance::light;
    int m_selectionAnchor = -1;
    int m_selectionCursor = -1;
    QString m_pressedLink;
    bool m_selecting = false;
};
