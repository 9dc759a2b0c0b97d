#pragma once

#include "Platform/Clipboard.h"

#include <QStringList>

// A clipboard that keeps what the console copied, in order, and nothing of the desktop's.
class RecordingClipboard : public Clipboard
{
public:
    void setText(const QString& text) override { texts.append(text); }
    void setSecretText(const QString& text) override { secrets.append(text); }

    QStringList texts;
    QStringList secrets;
};
