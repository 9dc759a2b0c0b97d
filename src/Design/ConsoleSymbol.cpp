/*
 * Turns symbol names into Breeze theme icons and recolours them in a single tint. A name goes
 * through the symbol table to a theme icon, which is rendered at the wanted size and pixel ratio,
 * reduced to a coverage mask, filled with the tint and kept in Qt's pixmap cache.
 * installIconTheme() prepares the lookup by setting the search paths and the theme name, and
 * leaves an event filter on the application that changes the theme with the palette. The current
 * theme name is process-wide state, which is why it is part of the cache key.
 */
#include "Design/ConsoleSymbol.h"

#include "Design/ConsoleColor.h"
#include "Design/ConsoleTintedIconEngine.h"
#include "Platform/FileImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Chosen by look from Breeze. Filled symbols map to coloured icons whose light inner mark
// stays open when the icon is tinted (see tintedPixmap). Breeze has no Apple mark, so
// "apple.logo" is left out and draws nothing.
const QHash<QString, QString>& symbolTable()
{
    // Built on the first call and shared afterwards. Several symbols may map to one icon, as the
    // two waveform entries do, but a symbol can have just one icon.
    static const QHash<QString, QString> table = {
        {QStringLiteral("archivebox"), QStringLiteral("archive-insert")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("arrow.left.arrow.right.square"), QStringLiteral("document-swap")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("media-playlist-repeat")},
        {QStringLiteral("arrow.up.and.down.text.horizontal"), QStringLiteral("view-sort")},
        {QStringLiteral("arrow.up.circle.fill"), QStringLiteral("go-up")},
        {QStringLiteral("bookmark"), QStringLiteral("bookmarks")},
        {QStringLiteral("books.vertical"), QStringLiteral("accessories-dictionary-symbolic")},
        {QStringLiteral("bubble.left.and.text.bubble.right"), QStringLiteral("kmouth-phrasebook")},
        {QStringLiteral("chart.bar.doc.horizontal"), QStringLiteral("office-report")},
        {QStringLiteral("chart.bar.xaxis"), QStringLiteral("office-chart-bar")},
        {QStringLiteral("chart.line.uptrend.xyaxis"), QStringLiteral("office-chart-line-forecast")},
        {QStringLiteral("chart.xyaxis.line"), QStringLiteral("office-chart-line")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-success")},
        {QStringLiteral("checkmark.shield"), QStringLiteral("security-high")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
        {QStringLiteral("circle"), QStringLiteral("draw-circle")},
        {QStringLiteral("cube.transparent"), QStringLiteral("draw-cuboid")},
        {QStringLiteral("cube.transparent.fill"), QStringLiteral("shape-cuboid")},
        {QStringLiteral("doc.badge.gearshape"), QStringLiteral("document-properties")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("document-preview")},
        {QStringLiteral("exclamationmark.octagon.fill"), QStringLiteral("emblem-important")},
        {QStringLiteral("exclamationmark.shield.fill"), QStringLiteral("security-low")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("emblem-warning")},
        {QStringLiteral("function"), QStringLiteral("insert-math-expression")},
        {QStringLiteral("globe"), QStringLiteral("globe")},
        {QStringLiteral("info.circle.fill"), QStringLiteral("emblem-information")},
        {QStringLiteral("largecircle.fill.circle"), QStringLiteral("draw-donut")},
        {QStringLiteral("lock.fill"), QStringLiteral("object-locked")},
        {QStringLiteral("minus.circle"), QStringLiteral("vcs-removed")},
        {QStringLiteral("minus.magnifyingglass"), QStringLiteral("zoom-out")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("user-identity")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start")},
        {QStringLiteral("plus.bubble"), QStringLiteral("message-new")},
        {QStringLiteral("plus.circle"), QStringLiteral("vcs-added")},
        {QStringLiteral("plus.magnifyingglass"), QStringLiteral("zoom-in")},
        {QStringLiteral("scale.3d"), QStringLiteral("coordinate")},
        {QStringLiteral("shield.lefthalf.filled"), QStringLiteral("security-medium-symbolic")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("configure")},
        {QStringLiteral("sparkles.rectangle.stack"), QStringLiteral("tools-wizard")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("document-import")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("document-export")},
        {QStringLiteral("square.stack.3d.up"), QStringLiteral("layer-visible-on")},
        {QStringLiteral("trash"), QStringLiteral("edit-delete")},
        {QStringLiteral("tray"), QStringLiteral("mail-folder-inbox")},
        {QStringLiteral("waveform.path.ecg"), QStringLiteral("view-media-visualization")},
        {QStringLiteral("waveform.path.ecg.rectangle"), QStringLiteral("view-media-visualization")},
    };
    return table;
}

// Marks the follower among the application's children, so that installIconTheme() can tell that
// one is already there.
const auto followerObjectName = QStringLiteral("consoleIconThemeFollower");

QString themeNameFor(ConsoleAppearance appearance)
{
    // Any appearance other than dark gets the light theme.
    return appearance == ConsoleAppearance::dark ? QStringLiteral("breeze-dark")
                                                 : QStringLiteral("breeze");
}

// Keeps the icon theme in step with the application palette: Breeze draws dark glyphs for
// light backgrounds and breeze-dark light glyphs for dark ones.
class IconThemeFollower : public QObject
{
public:
    // The application is both the parent, which deletes the follower, and the object it filters.
    explicit IconThemeFollower(QObject* application) : QObject(application)
    {
        setObjectName(followerObjectName);
        application->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter on the application object also sees events on their way to other objects, so
        // the receiver is checked as well as the type. The event is only observed and passes on.
        if (watched == parent() && event->type() == QEvent::ApplicationPaletteChange) {
            const QString themeName = themeNameFor(currentConsoleAppearance());
            if (QIcon::themeName() != themeName)
                QIcon::setThemeName(themeName);
        }
        return QObject::eventFilter(watched, event);
    }
};

// How much of a pixel's coverage stays in the mask. A light pixel inside a coloured or dark
// icon is a cut-out mark (the white "!" on an orange triangle) and stays open; in an icon
// drawn all in light ink (breeze-dark) every pixel is ink.
double maskCoverage(QRgb pixel, bool lightInk)
{
    const double alpha = qAlpha(pixel) / 255.0;
    if (lightInk)
        return alpha;
    // The smallest channel measures closeness to white: a saturated orange with no blue counts as
    // 0, white as 1. Coverage is full up to 0.72, falls evenly and is gone from 0.92; at 0.82 half
    // remains. The slope keeps the antialiased edge of a cut-out mark smooth.
    const double lightness = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) / 255.0;
    return alpha * std::clamp((0.92 - lightness) / 0.2, 0.0, 1.0);
}

// Decides for the whole image by the mean of each pixel's smallest channel. Pixels less than half
// opaque are left out, so faint edges don't sway the result. An orange icon with a fifth of its
// pixels white averages about 0.2 and counts as dark or coloured; one drawn in near-white ink is
// above 0.7. Without this distinction the latter would lose all its coverage and come out blank.
// An image with no ink counts as not light.
bool drawnInLightInk(const QImage& image)
{
    double lightnessSum = 0.0;
    int inkPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) < 128)
                continue;
            lightnessSum += std::min({qRed(line[x]), qGreen(line[x]), qBlue(line[x])}) / 255.0;
            ++inkPixels;
        }
    }
    return inkPixels > 0 && lightnessSum / inkPixels > 0.7;
}

QImage maskFilledWith(QImage image, const QColor& tint)
{
    // Must be settled before the loop, which overwrites the colours it is judged by. The image is
    // taken by value, so the caller's copy keeps its pixels.
    const bool lightInk = drawnInLightInk(image);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The tint's own alpha scales the mask, so a translucent tint gives a translucent
            // symbol.
            const double coverage = maskCoverage(line[x], lightInk) * tint.alphaF();
            line[x] = qRgba(tint.red(), tint.green(), tint.blue(),
                            static_cast<int>(std::lround(coverage * 255.0)));
        }
    }
    return image;
}

// Why the icon loader may not look in `folder`: a theme in it has an index or an icon cache that
// is no regular file. Qt reads the first index of a theme it finds, and each cache, whole.
std::optional<QString> themeFileRefusal(const QString& folder)
{
    const QDir icons(folder);
    // The first refusal ends the search and stands for the whole folder, including its other
    // themes. A folder that doesn't exist lists no themes and is not refused.
    for (const QString& theme : icons.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& file :
             {QStringLiteral("index.theme"), QStringLiteral("icon-theme.cache")})
            if (const std::optional<QString> refusal =
                    FileImport::notARegularFile(icons.filePath(theme + u'/' + file)))
                return QStringLiteral("Icons in \"%1\" are left out: in its theme \"%2\", %3")
                    .arg(QDir::toNativeSeparators(folder), theme, *refusal);
    return std::nullopt;
}

} // namespace

namespace ConsoleSymbol {

// Returns one message for each search folder left out. It can be called again: paths already
// present are not added twice and a second follower is not created.
QStringList installIconTheme()
{
    QStringList searchPaths = QIcon::themeSearchPaths();
    const QStringList dataFolders =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // The standard data folders go after the paths Qt already has, so those keep precedence.
    for (const QString& folder : dataFolders)
        searchPaths.append(folder + QStringLiteral("/icons"));
    // Done before the check below, so that a folder listed twice is examined and reported once.
    searchPaths.removeDuplicates();
    QStringList leftOut;
    // The predicate also collects the messages. It has to run before the paths are handed to
    // QIcon, since the loader reads theme files from any folder it is given.
    searchPaths.removeIf([&leftOut](const QString& folder) {
        const std::optional<QString> refusal = themeFileRefusal(folder);
        if (refusal)
            leftOut.append(*refusal);
        return refusal.has_value();
    });
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeNameFor(currentConsoleAppearance()));

    QCoreApplication* application = QCoreApplication::instance();
    // Without an application object there is nothing to filter, and the theme chosen above stays
    // until the next call.
    if (application != nullptr &&
        application->findChild<QObject*>(followerObjectName, Qt::FindDirectChildrenOnly) == nullptr)
        new IconThemeFollower(application);
    return leftOut;
}

QString themeIconName(const QString& symbolName)
{
    // An unmapped symbol gives an empty string, which icon() turns into a null icon.
    return symbolTable().value(symbolName);
}

QStringList symbolNames()
{
    QStringList names = symbolTable().keys();
    // The hash has no stable order of its own; sorting makes the list the same on every run.
    names.sort();
    return names;
}

QIcon icon(const QString& symbolName)
{
    const QString name = themeIconName(symbolName);
    return name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
}

QIcon tintedIcon(const QString& symbolName, const ConsoleColor& tint)
{
    // A symbol that is unmapped or absent from the current theme gives a null icon, so callers can
    // test for it instead of showing an empty one. Otherwise the returned QIcon owns the engine.
    if (icon(symbolName).isNull())
        return {};
    return QIcon(new ConsoleTintedIconEngine(symbolName, tint));
}

// A text size of 13 gives 15.6, rounded to 16. The clamp holds the side between 1 and 614, so the
// result is never empty, even for a size of zero or less.
QSize symbolSize(qreal points)
{
    // A symbol beside text stands a little taller than the text's size, as a glyph of the
    // platform's symbol font does.
    const int side = static_cast<int>(std::lround(std::clamp(points, 1.0, 512.0) * 1.2));
    return {side, side};
}

QPixmap tintedPixmap(const QString& symbolName, const QSize& size, const QColor& tint,
                     qreal devicePixelRatio)
{
    const QIcon source = icon(symbolName);
    if (source.isNull() || size.isEmpty())
        return {};
    const qreal ratio = devicePixelRatio > 0.0 ? devicePixelRatio : 1.0;
    // Everything that changes the pixels is in the key. For "trash" at 16 by 16, ratio 2 and
    // opaque red under breeze, it reads "consoleSymbol|breeze|trash|16x16|2|ffff0000". Leaving out
    // the theme name would return pixmaps of the old theme after a palette change.
    const QString cacheKey = QStringLiteral("consoleSymbol|%1|%2|%3x%4|%5|%6")
                                 .arg(QIcon::themeName(), symbolName)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(ratio)
                                 .arg(tint.rgba(), 8, 16, QLatin1Char('0'));
    QPixmap pixmap;
    if (QPixmapCache::find(cacheKey, &pixmap))
        return pixmap;

    // ARGB32 stores colours not multiplied by alpha. The mask code relies on this: it reads each
    // pixel as a QRgb and judges its true colour, which premultiplied edge pixels would show too
    // dark.
    const QImage image =
        source.pixmap(size, ratio).toImage().convertToFormat(QImage::Format_ARGB32);
    pixmap = QPixmap::fromImage(maskFilledWith(image, tint));
    // A symbol of 16 at ratio 2 holds up to 32 pixels a side. The ratio makes it measure 16 when
    // drawn, and paint() centres it by that measure.
    pixmap.setDevicePixelRatio(ratio);
    QPixmapCache::insert(cacheKey, pixmap);
    return pixmap;
}

// Draws the symbol as a square centred in `rect`, its side being the shorter side rounded down. In
// a rectangle 21 by 16 at the origin the side is 16 and the left edge 10.5 - 8 = 2.5, rounded to
// 3. A rectangle less than one unit wide or high, or a symbol with no icon, draws nothing.
void paint(QPainter& painter, const QRectF& rect, const QString& symbolName, const QColor& tint)
{
    const int side = static_cast<int>(std::floor(std::min(rect.width(), rect.height())));
    if (side <= 0)
        return;
    // Rendering at the device's own ratio avoids scaling a smaller pixmap up on a high-density
    // screen.
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = tintedPixmap(symbolName, QSize(side, side), tint, ratio);
    if (pixmap.isNull())
        return;
    // The size is read back from the pixmap, because an icon may supply a smaller image than was
    // asked for; it is then still centred.
    const QSizeF drawnSize = pixmap.deviceIndependentSize();
    // Whole-pixel placement keeps the glyph's one-pixel strokes sharp.
    const QPointF topLeft(std::round(rect.center().x() - drawnSize.width() / 2.0),
                          std::round(rect.center().y() - drawnSize.height() / 2.0));
    painter.drawPixmap(topLeft, pixmap);
}

} // namespace ConsoleSymbol
