// A core file that calls the position laboratory through a declaration written by hand, so no
// include gives it away: the library passes the include check, and must fail to link alone
// (tst_LibraryBoundaries).
#include <QDateTime>
#include <QString>

struct AttributionDateCodec
{
    static QString format(const QDateTime& instant);
};

QString callIntoPosition()
{
    return AttributionDateCodec::format(QDateTime());
}
