#pragma once

class QWidget;

// A panel the console opens on its own when a reply arrives (the save panel of an export whose
// bytes came) is modal and takes the keyboard at once, its file name selected: whatever the user
// types then goes into it. It opens only where the user is waiting for it: over the screen that
// asked, in the active window, with no sheet, dialog, menu or popup open anywhere. Otherwise the
// screen keeps what it has and offers a control that opens the panel when the user chooses.
namespace ConsoleUnaskedPanel {

bool mayOpenOver(const QWidget& screen);

} // namespace ConsoleUnaskedPanel
