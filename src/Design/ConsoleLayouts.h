#pragma once

class QLayout;
class QWidget;

namespace ConsoleLayouts {

// Takes every item out of the layout, and out of the layouts nested in it, and deletes their
// widgets at once: for content rebuilt from the model, never from a click on that content (a
// widget that sent the signal must outlive its handler).
void clear(QLayout* layout);

// Takes a widget that is being replaced off the screen at once (hidden, out of its layout and
// its parent, so a search by name no longer finds it) and deletes it at the event loop's next
// turn: the click that replaced it may still be running inside it.
void retire(QWidget* widget);

// Retires every widget of the layout and empties it: `clear` for content rebuilt from a click on
// one of its own rows.
void retireAll(QLayout* layout);

} // namespace ConsoleLayouts
