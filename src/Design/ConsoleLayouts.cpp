/*
 * Both ways of emptying a layout take items from its front until none is left; they differ in when
 * the widgets die.
 */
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
        // A nested layout is its own item, so this also deletes the layout just emptied by the
        // recursive call.
        delete item;
    }
}

void retire(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr); // also takes it out of its parent's layout
    widget->deleteLater();
}

void retireAll(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        retire(item->widget());
        delete item;
    }
}

} // namespace ConsoleLayouts
