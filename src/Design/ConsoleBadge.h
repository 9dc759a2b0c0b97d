#pragma once

#include "Design/ConsoleColor.h"

#include <QWidget>

// A small tag: a tinted dot and one line of text on an elevated plate with a tinted border.
// It takes the full width of its text where there is room; where there is not, the text ends
// with "…" and the badge shows all of it as its tool tip.
class ConsoleBadge : public QWidget
{
    Q_OBJECT

public:
    explicit ConsoleBadge(QWidget* parent = nullptr);
    ConsoleBadge(const QString& text, const ConsoleColor& tint, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    ConsoleColor tint() const { return m_tint; }
    void setTint(const ConsoleColor& tint);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Narrower than its text: the text is cut.
    bool isTruncated() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_text;
    ConsoleColor m_tint;
};
