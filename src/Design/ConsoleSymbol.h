#pragma once

#include <QIcon>
#include <QSize>
#include <QString>
#include <QStringList>

class ConsoleColor;
class QColor;
class QPainter;
class QPixmap;
class QRectF;

// The console names its icons by system symbol names ("info.circle.fill"). This is the one
// table from those names to icons of the Breeze theme. A name outside the table, or one whose
// icon the theme lacks, gives a null icon and draws nothing.
namespace ConsoleSymbol {

// Points the icon loader at the XDG data folders (each with "/icons") and selects Breeze, in
// its dark variant while the application palette is dark; follows later palette changes.
// Call once after the application object exists. A folder of icon themes where a theme's index
// or icon cache is no regular file is left out (Qt would open it with a blocking read, and a
// named pipe there would hold the window for ever): one sentence for each is returned, for the
// window's notice.
QStringList installIconTheme();

// The theme icon name for a symbol name; empty when the table does not know the name.
QString themeIconName(const QString& symbolName);
// Every symbol name of the table, sorted.
QStringList symbolNames();

// The theme's own icon, in its own colours; null for an unknown name.
QIcon icon(const QString& symbolName);
// An icon that draws the symbol in `tint`, resolved against the appearance each time it is
// painted; null for an unknown name.
QIcon tintedIcon(const QString& symbolName, const ConsoleColor& tint);

// The square a symbol takes next to text of `points` size.
QSize symbolSize(qreal points);

// The symbol as a mask filled with `tint`: the icon's outline in the tint, with the light
// marks of coloured icons (the "!" of a warning triangle) left open. Null for an unknown name.
QPixmap tintedPixmap(const QString& symbolName, const QSize& size, const QColor& tint,
                     qreal devicePixelRatio = 1.0);
// Draws the tinted symbol centred in `rect`; draws nothing for an unknown name.
void paint(QPainter& painter, const QRectF& rect, const QString& symbolName, const QColor& tint);

} // namespace ConsoleSymbol
