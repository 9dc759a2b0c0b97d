#pragma once

class QPalette;

// The two looks of the console. The application palette decides which one is shown, so a
// desktop (or a test) that switches to a dark palette switches the console with it.
enum class ConsoleAppearance
{
    light,
    dark
};

// Dark when the palette's window colour is darker than its text colour.
ConsoleAppearance consoleAppearanceOf(const QPalette& palette);

// The appearance of the application palette right now; light before an application exists.
ConsoleAppearance currentConsoleAppearance();
