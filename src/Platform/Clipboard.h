#pragma once

#include <QString>

// Where the console's copy commands put text, behind a seam: the application hands the desktop's
// clipboard to the composition root (DesktopClipboard), tests hand a recording one. The root
// passes it to every laboratory, and the window to every screen (ConsoleClipboard).
class Clipboard
{
public:
    virtual ~Clipboard() = default;

    virtual void setText(const QString& text) = 0;
    // A secret (a recovery key): clipboard managers that keep a history are asked not to keep it.
    virtual void setSecretText(const QString& text) = 0;
};
