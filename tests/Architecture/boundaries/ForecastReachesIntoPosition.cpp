// A forecast file that reaches into the position laboratory and draws a widget: the library
// that holds it must fail its build at the include check (tst_LibraryBoundaries).
#include "NimboLaboratory/NimboLabModels.h"
#include "PositionAttribution/AttributionDateCodec.h"

#include <QString>
#include <QtWidgets/QWidget>

QString reachIntoPosition()
{
    return AttributionDateCodec::format(QDateTime());
}
