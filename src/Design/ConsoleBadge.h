#pragma once

#include "Design/ConsoleColor.h"

#include <QWidget>

// A small tag: a tinted dot and one line of text on an elevated plate with a tinted border.
// It takes the full width of its text, unless it elides: then a layout may narrow it down to its
// first word and "…" (a first word of more than a dozen characters cut within it), and its tool
// tip holds the whole text.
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

    bool elidesText() const { return m_elidesText; }
    void setElidesText(bool elides);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showToolTip();

    QString m_text;
    ConsoleColor m_tint;
    bool m_elidesText = false;
};
