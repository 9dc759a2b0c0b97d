/*
 * Shows one content widget at its own size and asks for room for the horizontal bar only while the
 * content is wider than the viewport, so a change of width can change the wanted height.
 */
#include "Intelligence/Views/IntelligenceSidewaysScroller.h"

#include <QScrollBar>

IntelligenceSidewaysScroller::IntelligenceSidewaysScroller(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
}

QSize IntelligenceSidewaysScroller::sizeHint() const
{
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    const bool scrolls = viewport()->width() > 0 && content.width() > viewport()->width();
    return QSize(content.width(),
                 content.height() + (scrolls ? horizontalScrollBar()->sizeHint().height() : 0));
}

QSize IntelligenceSidewaysScroller::minimumSizeHint() const
{
    // Zero width lets a layout make the scroller narrower than its content; the height is not
    // given up, because no vertical bar would reach what is cut.
    return QSize(0, sizeHint().height());
}

void IntelligenceSidewaysScroller::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Whether the bar is needed depends on the width just given.
    if (height() != sizeHint().height())
        updateGeometry();
}
