#pragma once

#include "Design/ConsoleTextLabel.h"

// A small accented label over a title: the text in the kicker font, coloured `accent`, and
// nothing else.
class ConsoleEyebrow : public ConsoleTextLabel
{
    Q_OBJECT

public:
    explicit ConsoleEyebrow(QWidget* parent = nullptr);
    ConsoleEyebrow(const QString& text, const ConsoleColor& accent, QWidget* parent = nullptr);

    ConsoleColor accent() const { return color(); }
};
