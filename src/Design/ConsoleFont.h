#pragma once

#include <QFont>
#include <QString>

// The console's type by role. Sizes are given in points of the console's layout, which are
// device-independent pixels: a 13.5-point role draws 13.5 pixels high on every screen.
// The system font is Noto Sans, whose default digits are tabular, so columns of numbers line
// up; the monospaced design is JetBrains Mono.
namespace ConsoleFont {

QString systemFamily();
QString monospacedFamily();

// The system font at an explicit size, for the few labels that state their own.
QFont system(qreal points, QFont::Weight weight = QFont::Normal);
QFont monospaced(qreal points, QFont::Weight weight = QFont::Normal);

QFont windowTitle();      // 18 semibold
QFont panelTitle();       // 15 semibold
QFont sectionTitle();     // 13.5 semibold
QFont kicker();           // 11.5 medium
QFont navLabel();         // 13.5 medium
QFont navLabelSelected(); // 13.5 semibold
QFont control();          // 13 medium
QFont body();             // 13.5 regular
QFont secondary();        // 12 regular
QFont caption();          // 11.5 regular
QFont metricHero();       // 21 semibold, monospaced
QFont metricMedium();     // 16 semibold, monospaced
QFont numericReadout();   // 12.5 medium, monospaced
QFont technicalID();      // 11.5 medium, monospaced

} // namespace ConsoleFont
