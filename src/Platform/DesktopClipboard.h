#pragma once

#include "Platform/Clipboard.h"

// The desktop's clipboard. What stood on it before is cleared first, so no other format of the
// earlier content stays beside the new text.
class DesktopClipboard : public Clipboard
{
public:
    void setText(const QString& text) override;
    void setSecretText(const QString& text) override;
};
