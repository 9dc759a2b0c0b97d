#pragma once

// Where the keyboard goes when the program, not the user, takes away the control that holds it,
// and where it comes back to when a sheet or a banner closes. Qt hands the keyboard to the next
// control in the tab chain, which may be a banner's "Show Details" or "Dismiss" (where the next
// Space acts on a message not yet read), the rail or the stage header (where Space sends a
// request), or to nothing at all; a window shown again after a sheet gives it to its first control
// (the rail) when the control that opened the sheet is gone.
//
// - A control disabled while it holds the keyboard (a Run button while its request is on its
//   way) parks it on the field of its form the user was working in, else on its window, where
//   keys change nothing and shortcuts still work, and gets it back when it is enabled again,
//   unless the user put it elsewhere or typed into that field meanwhile, or it sends requests
//   (then the field keeps it).
// - A control that destroys or sends (ConsoleFocus::ControlRole: a delete, a Run button) is never
//   given it by the program, in place of one that went, after a sheet or a banner, or on a
//   screen's arrival: the nearest control of another role is (the field beside it in its row,
//   the list's Add button).
// - A control that goes away hands it to its counterpart built in its place (the control of its
//   name, a list rebuilt after an edit), else to the first control of the nearest part of its
//   screen still shown (the result that took its place), when Qt left it on nothing, on the
//   window, on a banner or outside that part.
// - A banner that goes with the keyboard on one of its buttons ("Dismiss" pressed) gives it back
//   to the control the user came from into the banners, in the same screen, else as above.
// - A sheet (a dialog over a window) that closes, by Return, Escape, Cancel or its close button,
//   gives it back to the control that opened it, or to that control's counterpart when the
//   sheet's outcome rebuilt it, else as above.
// The control it comes back to is scrolled into view with its caption.
class QWidget;

namespace ConsoleKeyboardHandoff {

// Starts watching the application's focus; once, later calls do nothing.
void install();

// Gives the keyboard to `control` as the program does (the ring shows only if the user was using
// the keyboard) and scrolls it into view with its caption, above the banners.
void giveTo(QWidget& control);

} // namespace ConsoleKeyboardHandoff
