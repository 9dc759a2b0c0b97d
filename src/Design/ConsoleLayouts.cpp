#include "Design/ConsoleLayouts.h"

#include <QLayout>
#include <QWidget>

namespace ConsoleLayouts {

void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            delete widget;
        else if (QLayout* inner = item->layout())
            clear(inner);
        delete item;
    }
}

} // namespace ConsoleLayouts
