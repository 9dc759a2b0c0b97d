#pragma once

#include <chrono>
#include <functional>

class QWidget;

// Work that the window's first picture must not wait for (the research library's read, which
// grows with the library): it runs once the window has painted for the first time, after that
// paint has reached the screen, or after `latest` at most, should the window not be painted (a
// hidden or minimised window). Never once the window is gone.
namespace AfterFirstPaint {

void run(QWidget& window, std::function<void()> work,
         std::chrono::milliseconds latest = std::chrono::seconds(2));

} // namespace AfterFirstPaint
