/*
 * Stores a shared clipboard in a QObject child of a widget and finds it by walking up the parent
 * widgets, so the nearest installation wins.
 */
#include "Design/ConsoleClipboard.h"

#include "Platform/Clipboard.h"

#include <QWidget>

namespace {

// Carries the installed clipboard as a child of its scope, so it goes with the scope.
class InstalledClipboard : public QObject
{
public:
    InstalledClipboard(std::shared_ptr<Clipboard> clipboard, QObject* scope)
        : QObject(scope), clipboard(std::move(clipboard))
    {
    }

    const std::shared_ptr<Clipboard> clipboard;
};

InstalledClipboard* installedOn(const QObject& scope)
{
    // The carrier declares no Q_OBJECT, so qobject_cast could not identify it; dynamic_cast can.
    for (QObject* child : scope.children())
        if (auto* installed = dynamic_cast<InstalledClipboard*>(child))
            return installed;
    return nullptr;
}

} // namespace

namespace ConsoleClipboard {

void install(QWidget& scope, std::shared_ptr<Clipboard> clipboard)
{
    // The old carrier goes first, or the search would keep finding it ahead of the new one.
    // Deleting null is harmless.
    delete installedOn(scope);
    new InstalledClipboard(std::move(clipboard), &scope);
}

// The caller borrows the pointer; the carrier keeps its share of the ownership.
Clipboard* of(const QWidget* widget)
{
    for (const QWidget* scope = widget; scope; scope = scope->parentWidget())
        if (const InstalledClipboard* installed = installedOn(*scope))
            return installed->clipboard.get();
    return nullptr;
}

void copy(const QWidget* widget, const QString& text)
{
    if (Clipboard* clipboard = of(widget))
        clipboard->setText(text);
}

} // namespace ConsoleClipboard
