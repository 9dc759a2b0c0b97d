/*
 * Sets the focus and size policies that derived buttons start from.
 */
#include "Design/ConsolePlainButton.h"

ConsolePlainButton::ConsolePlainButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
