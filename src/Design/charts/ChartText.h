#pragma once

#include <QRectF>
#include <QString>

class QFont;
class QPainter;

// The short texts of charts (tick labels, titles, legend labels, annotations), measured and laid
// out once and then drawn from the layout. A chart measures its labels while it is placed and
// draws the same labels again at every paint; shaping a text costs far more than drawing it.
// What was laid out is remembered for the thread's charts, a few hundred texts at most.
// Chart texts carry names and labels from services: each is measured and drawn as plain text
// (OutsideText::plain), with its control characters dropped and its direction controls set
// apart, so a label never reorders the axis or the legend beside it.
namespace ChartText {

// The advance of a text in the font, as QFontMetricsF::horizontalAdvance gives it.
double width(const QFont& font, const QString& text);

// Draws the text in the box with the alignment flags, as QPainter::drawText(box, flags, text)
// does for a single line, in the font and the painter's pen. Texts of several lines are handed
// to QPainter::drawText.
void draw(QPainter& painter, const QFont& font, const QRectF& box, int flags, const QString& text);

} // namespace ChartText
