#pragma once

#include "Shell/SurfaceFill.h"

// A one-point rule in the hairline colour, horizontal or vertical.
class HairlineRule : public SurfaceFill
{
    Q_OBJECT

public:
    explicit HairlineRule(Qt::Orientation orientation, QWidget* parent = nullptr);
};
