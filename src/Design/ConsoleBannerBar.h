#pragma once

#include "Design/ConsoleColor.h"

#include <QWidget>

#include <functional>

class ConsoleBorderlessButton;
class ConsoleSymbolView;
class ConsoleTextLabel;

// A full-width message bar for errors, status and notices: a tinted symbol, the text, and a
// "Dismiss" button at the trailing end when a dismiss action is given, on a wash of the tint.
// The banner never hides itself; its owner removes it, typically in the dismiss action.
class ConsoleBannerBar : public QWidget
{
    Q_OBJECT

public:
    enum class Shape
    {
        // The wash fills the whole bar, inset 20 points left and right and 9 top and bottom.
        bar,
        // A card among cards (the account screen's notices): the wash in a rounded rectangle of
        // radius 7 with a border of the tint, inset 12 points on every side.
        card,
    };

    ConsoleBannerBar(const QString& symbolName, const ConsoleColor& tint, const QString& text,
                     QWidget* parent = nullptr);

    QString symbolName() const;
    void setSymbolName(const QString& symbolName);

    ConsoleColor tint() const { return m_tint; }
    void setTint(const ConsoleColor& tint);

    QString text() const;
    void setText(const QString& text);

    Shape shape() const { return m_shape; }
    void setShape(Shape shape);

    // An empty action removes the dismiss button.
    void setDismissAction(std::function<void()> action);
    bool hasDismissAction() const { return static_cast<bool>(m_dismissAction); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onDismissClicked();

    ConsoleColor m_tint;
    Shape m_shape = Shape::bar;
    ConsoleSymbolView* m_symbol;
    ConsoleTextLabel* m_text;
    ConsoleBorderlessButton* m_dismissButton;
    std::function<void()> m_dismissAction;
};
