#include "Design/ConsoleModuleControlBar.h"

#include "Design/ConsoleFocus.h"
#include "Design/ConsoleTheme.h"
#include "Design/ConsoleWrappingRowLayout.h"

namespace {

constexpr int horizontalInset = 20;
constexpr int verticalInset = 10;
constexpr int spacing = 14;
// The flexible gap is at least 12 points plus the spacing on each side of it.
constexpr int minimumGap = 12 + 2 * spacing;

} // namespace

ConsoleModuleControlBar::ConsoleModuleControlBar(QWidget* parent)
    : SurfaceFill(ConsoleTheme::surfacePrimary(), parent),
      m_rows(new ConsoleWrappingRowLayout(spacing, minimumGap, this))
{
    m_rows->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    // Not fixed in height: a narrow bar takes the height of its second row (the layout's
    // height for the bar's width).
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // At the top of its screen: its controls come before the screen's content.
    ConsoleFocus::setReadFirst(*this);
}

void ConsoleModuleControlBar::addLeading(QWidget* widget)
{
    m_rows->addWidget(widget);
}

void ConsoleModuleControlBar::addTrailing(QWidget* widget)
{
    m_rows->addTrailingWidget(widget);
}

void ConsoleModuleControlBar::addShrinkingTrailing(QWidget* widget)
{
    m_rows->addShrinkingTrailingWidget(widget);
}
