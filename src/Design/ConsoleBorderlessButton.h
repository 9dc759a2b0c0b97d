#pragma once

#include "Design/ConsoleColor.h"

#include "Design/ConsolePlainButton.h"

// A text button without bezel or border: its title in a font and the accent colour, dimmed
// while pressed.
class ConsoleBorderlessButton : public ConsolePlainButton
{
    Q_OBJECT

public:
    ConsoleBorderlessButton(const QString& title, const QFont& font, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);

    ConsoleColor color() const { return m_color; }
    void setColor(const ConsoleColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Kept apart from QAbstractButton::text, which would read an "&" as a keyboard mnemonic.
    QString m_title;
    ConsoleColor m_color;
};
