#pragma once

#include "Design/ConsoleColor.h"

#include <QWidget>

// A plain area filled with one adaptive colour, re-coloured when the palette changes.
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
