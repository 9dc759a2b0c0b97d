#include "Design/ConsoleBusyIndicator.h"

namespace {

constexpr QSize indicatorSize(56, 6);
// A header short of room narrows the indicator, but never so far that a request on its way
// shows nothing.
constexpr int narrowestVisibleWidth = 24;

} // namespace

ConsoleBusyIndicator::ConsoleBusyIndicator(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 0); // indeterminate
    setTextVisible(false);
    setFixedHeight(indicatorSize.height());
    setMaximumWidth(indicatorSize.width());
    QSizePolicy keepsItsRoom(QSizePolicy::Preferred, QSizePolicy::Fixed);
    keepsItsRoom.setRetainSizeWhenHidden(true);
    setSizePolicy(keepsItsRoom);
    hide();
}

QSize ConsoleBusyIndicator::sizeHint() const
{
    return indicatorSize;
}

QSize ConsoleBusyIndicator::minimumSizeHint() const
{
    return {narrowestVisibleWidth, indicatorSize.height()};
}
