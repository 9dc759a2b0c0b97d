#pragma once

// Where the keyboard goes when the program, not the user, takes away the control that holds it:
// a command disables it while its request runs (a run button clicked from a field), or the
// section it stands in goes (a column replaced by the result's when a run ends). Qt hands the
// keyboard to the next control in the tab chain, which may be a banner's "Show Details" or
// "Dismiss", where the next Space acts on a message not yet read, or to nothing at all when the
// section's owner cleared it first.
//
// Here a control disabled while it holds the keyboard parks it on its window, where keys change
// nothing and shortcuts still work, and gets it back when it is enabled again, unless the user
// put it elsewhere meanwhile. A control that goes away hands it to the first control of the
// nearest part of its screen still shown (the result that took its place), when Qt left it on
// nothing, on the window or on a banner.
namespace ConsoleKeyboardHandoff {

// Starts watching the application's focus; once, later calls do nothing.
void install();

} // namespace ConsoleKeyboardHandoff
