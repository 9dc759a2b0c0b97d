#pragma once

#include "Design/ConsoleAppearance.h"

#include <QColor>
#include <QLineF>
#include <QList>
#include <QWidget>

// A fine diagonal twill of alternating light and dark hairlines, 5 points apart, falling one
// in four from left to right: the woven backdrop behind the instrument rail. It is
// transparent where nothing is drawn and lets every click and hover through.
class AramidWeaveBackdrop : public QWidget
{
    Q_OBJECT

public:
    struct Line
    {
        QLineF line;
        QColor color;
    };

    explicit AramidWeaveBackdrop(QWidget* parent = nullptr);

    // The lines drawn on a canvas of `size`: light ones starting at y = -10, 0, 10, ... while
    // y < height + 10, each followed by a dark one 5 points lower.
    static QList<Line> lines(const QSizeF& size, ConsoleAppearance appearance);

protected:
    void paintEvent(QPaintEvent* event) override;
};
