#pragma once

class QLayout;

namespace ConsoleLayouts {

// Takes every item out of the layout, and out of the layouts nested in it, and deletes their
// widgets at once: for content rebuilt from the model, never from a click on that content (a
// widget that sent the signal must outlive its handler).
void clear(QLayout* layout);

} // namespace ConsoleLayouts
