#pragma once

#include "Design/SurfaceFill.h"

// A one-point hairline across the full width (or height): the rule between a screen's bars and
// its content, and between the rail and the stage.
class ConsoleRule : public SurfaceFill
{
    Q_OBJECT

public:
    explicit ConsoleRule(QWidget* parent = nullptr);
    ConsoleRule(Qt::Orientation orientation, QWidget* parent);
};
