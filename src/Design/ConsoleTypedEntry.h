#pragma once

class ConsoleNumberField;
class QWidget;

// Commands act on what the fields show. A number field enters what the user typed when the
// entry ends (Return, Tab, a click on another control), but a command can come while the
// keyboard is still in the field: a shortcut (Ctrl+R, Ctrl+S, Ctrl+Return, Ctrl+digit), an item
// of a menu, a click on a button that takes no focus (a toolbar button, a tab, a preset row),
// Return that a sheet hands to its default button, the close button of the main window (which
// quits, as Ctrl+Q does). Before any of these runs, the focused number field of the window
// enters what was typed into it, so that the command sends and saves the number the field shows.
// Text the field refuses stops the command: the keyboard stays in the field beside the refusal,
// and the next command acts on the value the field kept and shows. Opening a menu by its letter
// (Alt+M) is no command: the text stays typed until an item of the menu runs.
//
// Alt with a letter opens the menu of that letter and never types the letter into a field
// ("151r" for Alt+R where no menu had the letter).
//
// Where the keyboard goes once a command has disabled or replaced the control that held it is
// ConsoleKeyboardHandoff's, installed with this; that a field and its refusal stay in view above
// the banners a command brings is ConsoleBannerArea's.
namespace ConsoleTypedEntry {

// Starts watching the application's commands; once, later calls do nothing. Every number field
// calls it when it is made, and so does the application.
void install();

// Enters the text typed into the number field that has the keyboard in `window`, if any.
// False when the field refused it.
bool enterFocusedField(const QWidget& window);

// The field refused its entry when a click took the keyboard from it to `clicked`: when that
// click is on a button, its command does not run and the keyboard goes back to the field.
void refusedOnClick(ConsoleNumberField& field, QWidget* clicked);

} // namespace ConsoleTypedEntry
