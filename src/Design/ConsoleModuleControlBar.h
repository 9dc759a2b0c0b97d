#pragma once

#include "Design/SurfaceFill.h"

class ConsoleWrappingRowLayout;

// The control bar of the laboratory screens: leading controls at the left, trailing controls
// at the right, a flexible gap between them, all on the primary surface. A bar too narrow for
// both groups first narrows its shrinking trailing widgets, then puts the trailing group on a
// second row, still at the right.
class ConsoleModuleControlBar : public SurfaceFill
{
    Q_OBJECT

public:
    explicit ConsoleModuleControlBar(QWidget* parent = nullptr);

    // Appends to the leading group (left of the gap); the bar takes ownership.
    void addLeading(QWidget* widget);
    // Appends to the trailing group (right of the gap); the bar takes ownership.
    void addTrailing(QWidget* widget);
    // A trailing widget that elides its text: it narrows, down to its minimum size, before the
    // trailing group would take a second row.
    void addShrinkingTrailing(QWidget* widget);

private:
    ConsoleWrappingRowLayout* m_rows;
};
