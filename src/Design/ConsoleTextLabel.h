#pragma once

#include "Design/ConsoleColor.h"

#include <QHash>
#include <QWidget>

class QFontMetricsF;

#include <optional>

// Plain text in one font and an adaptive colour, drawn within a line limit: wrapped over any
// number of lines, or at most N lines with the last one ended by "…", or one line that may
// first shrink its font down to a minimum scale before it is truncated. Text is never read as
// markup, so text from a server or a file shows exactly as it came.
class ConsoleTextLabel : public QWidget
{
    Q_OBJECT

public:
    explicit ConsoleTextLabel(QWidget* parent = nullptr);
    ConsoleTextLabel(const QString& text, const QFont& font, const ConsoleColor& color,
                     QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // A title from a service, a file or the library, as a card or a list shows one: on one line
    // and cut to a title's length, its whole text (line breaks and all) in the tool tip when any
    // of it was left out.
    // A label that cuts its text, to a title's length or at its width, shows the whole as its
    // tool tip; one that lets the mouse through gives that tool tip to the widget under it,
    // which is the one the user hovers (unless either was given a tool tip of its own).
    void setTitleText(const QString& title);

    ConsoleColor color() const { return m_color; }
    void setColor(const ConsoleColor& color);

    // 0 wraps over as many lines as the text needs; 1 keeps it on one line.
    void setMaximumLineCount(int count);

    // One-line text narrower than its room first shrinks down to this share of its font size
    // (1 never shrinks), and only then is truncated.
    void setMinimumScaleFactor(qreal factor);

    // Whether a layout may make the label narrower than its text (truncating it); when not,
    // a one-line label always takes the width of its text at its minimum scale.
    void setAllowsTruncation(bool allows);

    // Titles wrap only at spaces, never inside a word ("Black-Scholes-Merton" stays whole), and
    // the label is never narrower than its widest word; text cut short ends with "…" after a
    // whole word. Other wrapped text may also break after a hyphen, or anywhere in a word too
    // long for its line.
    void setBreaksOnlyBetweenWords(bool only);
    // With words kept whole: a word longer than the line (a long symbol, a hash) is cut with "…"
    // rather than making the label wider than its room, as a title beside a badge must.
    void setElidesLongWords(bool elides);

    // Whether the whole text shows at this width within the line limit (perhaps shrunk), none
    // of it cut off with "…".
    bool showsWholeText(int width) const;
    // The same at the current width.
    bool isTruncated() const { return !showsWholeText(width()); }

    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Line
    {
        QString text;
        QFont font;
    };

    // The lines drawn at a width; `truncated`, when given, tells whether text was left out.
    QList<Line> layoutLines(qreal width, bool* truncated = nullptr) const;
    Line fittedSingleLine(qreal width, bool* truncated = nullptr) const;
    // The text cut to a width with "…", after a whole word when words are kept whole.
    QString elided(const QString& text, const QFontMetricsF& metrics, qreal width) const;
    // `sized`: called for the resize that gives the label its size.
    void showFullTextWhenTruncated(bool sized = false);
    void showText(const QString& text);
    // The widget a user hovers to read the label: the label, or the widget under one that lets
    // the mouse through.
    QWidget& toolTipHolder() const;
    qreal naturalWidth() const;
    int lineHeight() const;
    void textGeometryChanged();

    QString m_text;
    // Layouts ask the same widths over and over while they settle; each text layout shapes the
    // whole text, so measures are kept until the text, its font or its line rules change.
    mutable QHash<int, int> m_heightForWidth;
    mutable std::optional<qreal> m_naturalWidth;
    ConsoleColor m_color;
    int m_maximumLineCount = 0;
    qreal m_minimumScaleFactor = 1.0;
    bool m_allowsTruncation = true;
    bool m_breaksOnlyBetweenWords = false;
    bool m_elidesLongWords = false;
    // The whole of a title cut to a title's length; empty when it was not cut.
    QString m_wholeTitle;
    // The text this label gives its tool tip because it was cut (its title's whole, or its own
    // text cut at its width); empty while it shows all of it.
    QString m_wholeShown;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
