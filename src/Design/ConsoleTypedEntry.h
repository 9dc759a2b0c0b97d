#pragma once

class ConsoleNumberField;
class QWidget;

// Commands act on what the fields show. A number field enters what the user typed when the
// entry ends (Return, Tab, a click on another control), but a command can come while the typed
// text is not yet entered: a shortcut (Ctrl+R, Ctrl+S, Ctrl+Return, Ctrl+digit), an item of a
// menu (clicked, or chosen by Return, Space or its letter), a click on a button that takes no
// focus (a toolbar button, a tab, a preset row), Return that a sheet hands to its default
// button, the close button of the main window (which quits, as Ctrl+Q does). The keyboard need
// not be in the field then: a menu opened by its letter and closed with Escape leaves it on the
// menu bar, or on nothing, with the text still typed. Before any of these runs, every number
// field of the window that holds typed text enters it, so that the command sends and saves the
// numbers the fields show. Text a field refuses stops the command: the keyboard goes to the
// field, beside the refusal, and the next command acts on the value the field kept and shows.
// Opening a menu by its letter (Alt+M) is no command: the text stays typed until an item of the
// menu runs. A shortcut or a click given while the menu bar holds the keyboard leaves the menu bar
// first, as Escape would, so the keyboard goes on where it was rather than stay on the menu bar.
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

// Enters the text typed into every number field of `window` that holds some, in tab order.
// False when a field refused it: the first that did then has the keyboard.
bool enterTypedFields(const QWidget& window);

// The field refused its entry when a click took the keyboard from it to `clicked`: when that
// click is on a button, its command does not run and the keyboard goes back to the field.
void refusedOnClick(ConsoleNumberField& field, QWidget* clicked);

} // namespace ConsoleTypedEntry
