#pragma once

#include "Design/ConsoleAppearance.h"

#include <QColor>
#include <QImage>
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

    // The lines on a transparent image of `size` at `pixelRatio`, as the backdrop shows them.
    // Below its first quarter-width the weave repeats every 10 points; where that is a whole
    // number of pixels, only the top is drawn and each row below copies the row 10 points up.
    static QImage weave(const QSize& size, qreal pixelRatio, ConsoleAppearance appearance);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Kept between paints (a hover over the rail repaints it): made again for another size,
    // pixel ratio or appearance.
    QImage m_weave;
    QSize m_weaveSize;
    ConsoleAppearance m_weaveAppearance = ConsoleAppearance::light;
};
