#pragma once

#include "Intelligence/IntelligenceInlineMarkdown.h"

#include <QFont>
#include <QTextLayout>
#include <QUrl>

#include <optional>

class QPainter;

// One run of styled text laid out for drawing, without a widget of its own: the inline runs in a
// font (strong, emphasis, code and strikethrough styled; web links drawn in the link colour),
// lines wrapped at word boundaries or, for a word longer than the line, anywhere, and extra
// space between lines. Line feeds in the text (code) break lines. The layout is made for the
// width last given, so laying out again at the same width costs nothing. Positions are
// character offsets into plainText().
class IntelligenceTextLayout
{
public:
    IntelligenceTextLayout(QList<IntelligenceInlineRun> runs, const QFont& font,
                           qreal lineSpacing = 0, bool wraps = true);

    // The base font with a run's styling: strong, emphasis, code and strikethrough.
    static QFont styledFont(const IntelligenceInlineRun& run, const QFont& base);

    const QList<IntelligenceInlineRun>& runs() const { return m_runs; }
    QString plainText() const;
    const QFont& font() const { return m_font; }
    int length() const;

    // Lays the text out at this width (ignored when it does not wrap); gives its height.
    qreal layOut(qreal width);
    qreal height() const { return m_height; }
    int lineCount() const { return m_layout.lineCount(); }
    // The width of the text on one line; laid out once for it.
    qreal idealWidth();

    // Draws the text laid out last with its top left at `origin`; `selection` is a range of
    // positions drawn in the palette's highlight.
    void draw(QPainter& painter, QPointF origin, const QColor& text, const QColor& link,
              const QPalette& palette, std::optional<std::pair<int, int>> selection) const;

    // In the text's own coordinates, as laid out last: the position nearest the point, and the
    // link under it (only where a linked character is drawn).
    int positionAt(QPointF point) const;
    std::optional<QUrl> linkAt(QPointF point) const;
    // The middle of the first character of a link, or nothing.
    std::optional<QPointF> linkPoint(const QUrl& url) const;
    // The text between two positions, line feeds for line breaks.
    QString text(int from, int to) const;

private:
    std::optional<QUrl> linkAtPosition(int position) const;

    QList<IntelligenceInlineRun> m_runs;
    QFont m_font;
    qreal m_lineSpacing;
    bool m_wraps;
    QTextLayout m_layout;
    qreal m_width = -1;
    qreal m_height = 0;
    qreal m_idealWidth = -1;
};
