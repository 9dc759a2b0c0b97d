#include "Design/ConsoleBusyIndicator.h"

namespace {

constexpr QSize indicatorSize(56, 6);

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
    return {0, indicatorSize.height()};
}
