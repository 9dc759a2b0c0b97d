#pragma once

#include <QProxyStyle>

// The console's widget style: Fusion, with two things the console needs of every standard
// control. The boundary of a text field, a check box and a slider's groove and handle is drawn
// in the tertiary ink, which stands out from the card behind it by at least 3:1 in both
// appearances (Fusion derives it from the window colour, which all but vanishes on a dark
// card); a focused control keeps the accent. A bordered button leaves at least 8 points
// between its frame and its title on each side. A scroll area is no tab stop: Tab goes to the
// controls it holds (scrolling them into view), and Page Up and Page Down still scroll it from
// any of them, so the keyboard reaches a screen's first control without a stop on its frame.
// A tool button that pops up a menu draws its arrow inside its trailing edge, beside the title,
// where Fusion would draw it over the button's corner.
class ConsoleStyle : public QProxyStyle
{
    Q_OBJECT

public:
    static constexpr int buttonTitleRoom = 8;
    // A tool button that opens its menu on a click keeps this much room at its trailing side
    // for the menu arrow, which sits there centred, inside the button.
    static constexpr int menuArrowRoom = 16;
    static constexpr int menuArrowSize = 8;

    // Where the menu arrow of such a button is drawn.
    static QRect menuArrowRect(const QRect& button);

    ConsoleStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};
