#include "Design/ConsoleModuleControlBar.h"

#include "Design/ConsoleTheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr int horizontalInset = 20;
constexpr int verticalInset = 10;
constexpr int spacing = 14;
// A box layout puts no spacing around a spacer item, so the spacer carries the gap the
// trailing group would otherwise get: the flexible gap is at least 12 points plus the
// spacing on each side of it.
constexpr int minimumGap = 12 + spacing;

} // namespace

ConsoleModuleControlBar::ConsoleModuleControlBar(QWidget* parent)
    : QWidget(parent), m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    m_row->setSpacing(spacing);
    m_row->addSpacerItem(
        new QSpacerItem(minimumGap, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ConsoleModuleControlBar::addLeading(QWidget* widget)
{
    m_row->insertWidget(m_leadingCount, widget, 0, Qt::AlignVCenter);
    ++m_leadingCount;
}

void ConsoleModuleControlBar::addTrailing(QWidget* widget)
{
    m_row->addWidget(widget, 0, Qt::AlignVCenter);
}

bool ConsoleModuleControlBar::event(QEvent* event)
{
    if (isPaletteChangeEvent(event))
        update();
    return QWidget::event(event);
}

void ConsoleModuleControlBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ConsoleTheme::surfacePrimary().resolved());
}
