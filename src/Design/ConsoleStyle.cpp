/*
 * Draws standard controls through Fusion first and then paints the console's own outline over the
 * result. Outlines share one colour choice and one stroking helper, so text fields, check boxes
 * and sliders show focus in the same way. For a tool button with a click-open menu, sizing and
 * drawing work as a pair: sizing adds the arrow's room, and drawing splits the button into plate,
 * title and arrow to use it.
 */
#include "Design/ConsoleStyle.h"

#include "Design/ConsoleTheme.h"

#include <QPainter>
#include <QScrollArea>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

QColor boundaryColor(const QStyleOption& option)
{
    return option.state & QStyle::State_HasFocus ? ConsoleTheme::electricBlue().resolved()
                                                 : ConsoleTheme::tertiaryInk().resolved();
}

// A one-point line just inside `rect`, with corners of `radius`.
void strokeBoundary(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color)
{
    // The half-point inset below puts the middle of a one-point pen on pixel centres, so a
    // straight edge fills one row of pixels instead of blurring over two. A side under 2 has no
    // room for two such lines.
    if (rect.width() < 2 || rect.height() < 2)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 1.0));
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

} // namespace

// The proxy style takes ownership of the Fusion instance created here.
ConsoleStyle::ConsoleStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ConsoleStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const
{
    // Fusion paints first. In the other order its own frame would cover the outline.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    switch (element) {
    case PE_FrameLineEdit:
        strokeBoundary(*painter, option->rect, 2.0, boundaryColor(*option));
        break;
    case PE_IndicatorCheckBox:
        // The rectangle ends one pixel early at the right and bottom: in a box 14 wide the line
        // runs from 0.5 to 12.5, leaving the last column free.
        strokeBoundary(*painter, QRectF(option->rect).adjusted(0, 0, -1, -1), 1.0,
                       boundaryColor(*option));
        break;
    default:
        break;
    }
}

QRect ConsoleStyle::menuArrowRect(const QRect& button)
{
    // QRect::right() is the last pixel inside, hence the + 1. For a button at 0,0 of 60 by 24,
    // left is 59 + 1 - 16 + 4 - 2 = 46 and top is 11 - 4 + 1 = 8, so the arrow covers columns 46
    // to 53 of a room that starts at 44.
    const int left = button.right() + 1 - menuArrowRoom + (menuArrowRoom - menuArrowSize) / 2 - 2;
    return {left, button.center().y() - menuArrowSize / 2 + 1, menuArrowSize, menuArrowSize};
}

namespace {

bool popsUpAMenuOnClick(const QStyleOptionToolButton& button)
{
    // A button with a separate arrow section is excluded and stays with Fusion. Drawing and sizing
    // must both use this test, or the title would lose room that was never added.
    return (button.features & QStyleOptionToolButton::HasMenu) &&
           !(button.features & QStyleOptionToolButton::MenuButtonPopup);
}

} // namespace

void ConsoleStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const
{
    const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    if (control == CC_ToolButton && tool != nullptr && popsUpAMenuOnClick(*tool)) {
        // The button's plate without its title, then the title beside the arrow's room, then
        // the arrow in that room.
        QStyleOptionToolButton plate = *tool;
        // With the menu flag cleared, the base style draws no arrow of its own; one would appear
        // beside ours.
        plate.features &= ~QStyleOptionToolButton::HasMenu;
        plate.text.clear();
        plate.icon = QIcon();
        QProxyStyle::drawComplexControl(control, &plate, painter, widget);
        QStyleOptionToolButton label = *tool;
        label.features &= ~QStyleOptionToolButton::HasMenu;
        const int frame = pixelMetric(PM_DefaultFrameWidth, option, widget);
        // The two frame terms at the right cancel out, leaving just menuArrowRoom: the frame on
        // that side lies within the arrow's room.
        label.rect = tool->rect.adjusted(frame, frame, -frame - menuArrowRoom + frame, -frame);
        drawControl(CE_ToolButtonLabel, &label, painter, widget);
        QStyleOption arrow = *tool;
        arrow.rect = menuArrowRect(tool->rect);
        drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_Slider)
        return;
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (slider == nullptr)
        return;
    const QColor boundary = boundaryColor(*option);
    QRect groove = subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
    // Fusion draws the groove as a thin bar in the middle of its rectangle; whole pixels keep
    // the line crisp.
    constexpr int grooveThickness = 6;
    if (slider->orientation == Qt::Horizontal) {
        // A groove 20 high from row 0 has its centre at row 9, so the line encloses rows 6 to 11.
        // A groove thinner than 6 keeps its own thickness.
        const int thickness = std::min(groove.height(), grooveThickness);
        groove =
            QRect(groove.left(), groove.center().y() - thickness / 2, groove.width(), thickness);
    } else {
        const int thickness = std::min(groove.width(), grooveThickness);
        groove =
            QRect(groove.center().x() - thickness / 2, groove.top(), thickness, groove.height());
    }
    strokeBoundary(*painter, groove, 2.0, boundary);
    // The handle comes after the groove and is filled, so it hides the groove's line running
    // beneath it.
    const QRect handle = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(boundary, 1.0));
    painter->setBrush(ConsoleTheme::surfaceElevated().resolved());
    painter->drawRoundedRect(QRectF(handle).adjusted(0.5, 0.5, -1.5, -1.5), 2.0, 2.0);
    painter->restore();
}

void ConsoleStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // This replaces a focus policy set before polishing. List and text views derive from
    // QAbstractScrollArea, not QScrollArea, and keep theirs.
    if (qobject_cast<QScrollArea*>(widget) != nullptr)
        widget->setFocusPolicy(Qt::NoFocus);
}

QSize ConsoleStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                     const QSize& contents, const QWidget* widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    if (type == CT_ToolButton && tool != nullptr && popsUpAMenuOnClick(*tool))
        size.rwidth() += menuArrowRoom;
    if (type == CT_PushButton) {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (button != nullptr && !(button->features & QStyleOptionButton::Flat)) {
            const int frame = pixelMetric(PM_DefaultFrameWidth, option, widget);
            // This is a minimum, not an addition: a title 60 wide with a frame of 2 needs 60 + 2 *
            // (8 + 2) = 80, and a button Fusion already makes wider keeps its width. Flat buttons
            // have no visible frame to keep away from and are skipped.
            size.setWidth(std::max(size.width(), contents.width() + 2 * (buttonTitleRoom + frame)));
        }
    }
    return size;
}
