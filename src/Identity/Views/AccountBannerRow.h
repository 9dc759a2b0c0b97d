#pragma once

#include "Design/ConsoleColor.h"

#include <QWidget>

class ConsoleSymbolView;
class ConsoleTextLabel;

// The account screen's notice: a symbol and the text on a rounded wash of the tint with a
// tinted border. A crimson tint marks a failure (warning triangle), any other a success.
class AccountBannerRow : public QWidget
{
    Q_OBJECT

public:
    explicit AccountBannerRow(const ConsoleColor& tint, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QString symbolName() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ConsoleColor m_tint;
    ConsoleSymbolView* m_symbol;
    ConsoleTextLabel* m_text;
};
