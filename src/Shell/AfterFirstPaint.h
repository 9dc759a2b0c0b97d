#pragma once

#include <chrono>
#include <functional>

class QWidget;

// Work that the window's first picture must not wait for (the research library's read, which
// grows with the library): it runs once the window has painted for the first time and the event
// loop has then run out of work (the paint has reached the screen, and whatever was queued behind
// it is done), a second after that paint at most (a loop that is never left idle), or after
// `latest` when the window is never painted (hidden or minimised). Never once the window is gone.
namespace AfterFirstPaint {

void run(QWidget& window, std::function<void()> work,
         std::chrono::milliseconds latest = std::chrono::seconds(10));

} // namespace AfterFirstPaint
