#pragma once

#include "Design/ConsoleColor.h"

#include <QWidget>

// An area filled with one adaptive colour, resolved when it paints: a plain surface, and the
// base of every widget whose own drawing is one flat fill (the canvas behind a screen, the stage
// header, the control bar, the rail, a rule, a banner's wash).
class SurfaceFill : public QWidget
{
    Q_OBJECT

public:
    explicit SurfaceFill(const ConsoleColor& fill, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ConsoleColor m_fill;
};
