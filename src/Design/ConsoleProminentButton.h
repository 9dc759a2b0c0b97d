#pragma once

#include "Design/ConsoleColor.h"
#include "Design/ConsolePlainButton.h"

// The prominent bordered button of a screen's main action: an optional symbol and a title in the
// control font on a plate filled with a tint, in ink that reads on the tint in both appearances.
// Dimmed while disabled or held down.
class ConsoleProminentButton : public ConsolePlainButton
{
    Q_OBJECT

public:
    ConsoleProminentButton(const QString& title, const ConsoleColor& tint,
                           QWidget* parent = nullptr);

    // Kept apart from QAbstractButton::text, which would read an "&" as a keyboard mnemonic.
    QString title() const { return m_title; }
    void setTitle(const QString& title);

    QString symbolName() const { return m_symbolName; }
    // An empty name shows the title alone.
    void setSymbolName(const QString& symbolName);

    ConsoleColor tint() const { return m_tint; }
    void setTint(const ConsoleColor& tint);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_symbolName;
    ConsoleColor m_tint;
};
