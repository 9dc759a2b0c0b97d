#pragma once

#include "Design/ConsoleColor.h"

#include <QPushButton>

// The one prominent action of a group: a standard push button filled with a tint, its title
// in a colour that reads on that fill. The tint is resolved at every paint, so the button
// follows the appearance like the rest of the kit.
class ConsoleProminentButton : public QPushButton
{
    Q_OBJECT

public:
    ConsoleProminentButton(const QString& title, const ConsoleColor& tint,
                           QWidget* parent = nullptr);

    ConsoleColor tint() const { return m_tint; }
    void setTint(const ConsoleColor& tint);

    // A symbol before the title, drawn in the title's colour; empty for none.
    QString symbolName() const { return m_symbolName; }
    void setSymbolName(const QString& symbolName);

    // The title's colour on the tint of the current appearance: whichever of white and a near
    // black stands out more from the fill.
    QColor titleColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ConsoleColor m_tint;
    QString m_symbolName;
};
