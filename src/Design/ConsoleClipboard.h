#pragma once

#include <memory>

class Clipboard;
class QString;
class QWidget;

// The clipboard a screen copies to: the window installs the composition root's on its content,
// and every widget inside copies through it, however deep it sits. Nothing installed: copying
// does nothing (no widget reaches for the desktop's clipboard behind the console's back).
namespace ConsoleClipboard {

// Makes `clipboard` the one of `scope` and of every widget inside it, in place of any before.
void install(QWidget& scope, std::shared_ptr<Clipboard> clipboard);
// The clipboard installed on `widget` or on its nearest ancestor that has one; null when none.
Clipboard* of(const QWidget* widget);

// Puts `text` on the clipboard of `widget`'s scope.
void copy(const QWidget* widget, const QString& text);

} // namespace ConsoleClipboard
