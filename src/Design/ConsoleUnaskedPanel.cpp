#include "Design/ConsoleUnaskedPanel.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QWidget>

#include <algorithm>

namespace {

// A sheet or dialog on show, modal or not, or a menu: the user's keys go there.
bool anotherWindowIsOpen()
{
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return true;
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget* window) {
        return window->isVisible() &&
               (qobject_cast<const QDialog*>(window) || qobject_cast<const QMenu*>(window));
    });
}

} // namespace

namespace ConsoleUnaskedPanel {

bool mayOpenOver(const QWidget& screen)
{
    return screen.isVisible() && QApplication::activeWindow() == screen.window() &&
           !anotherWindowIsOpen();
}

} // namespace ConsoleUnaskedPanel
