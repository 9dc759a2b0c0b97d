/*
 * Checks how symbol names become Breeze icons: the names in use must resolve and draw, other names
 * must yield nothing, and the icon theme must follow the application palette. initTestCase()
 * installs the icon theme once and the palette test relies on it. The palette and the icon theme
 * name are shared by the whole process, so cleanup() puts both back. Each _data() function
 * supplies the rows that the test of the same name fetches.
 */
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTheme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>

namespace {

QPalette paletteWith(const QColor& window, const QColor& text)
{
    // Qt derives the remaining colours from these two; the window text is then set explicitly, so
    // that a test fixes both colours itself.
    QPalette palette(window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

bool isFullyTransparent(const QImage& image)
{
    // One pixel with any alpha settles the answer. An image without pixels counts as transparent,
    // so a null result is tested for separately.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

} // namespace

class tst_ConsoleSymbol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void screenSymbolResolvesToAThemeIcon_data();
    void screenSymbolResolvesToAThemeIcon();
    void symbolWithoutIconDrawsNothing_data();
    void symbolWithoutIconDrawsNothing();
    void iconThemeFollowsThePalette();
};

void tst_ConsoleSymbol::initTestCase()
{
    // The palette comes first, so that the icon theme is installed on a known light window,
    // whatever the desktop's own colours.
    QApplication::setPalette(paletteWith(QColor(239, 239, 239), Qt::black));
    ConsoleSymbol::installIconTheme();
}

void tst_ConsoleSymbol::cleanup()
{
    QApplication::setPalette(paletteWith(QColor(239, 239, 239), Qt::black));
    // The resolving test sets the theme name by hand and ends on breeze-dark without touching the
    // palette, so the name has to be restored as well.
    QIcon::setThemeName(QStringLiteral("breeze"));
}

void tst_ConsoleSymbol::screenSymbolResolvesToAThemeIcon_data()
{
    QTest::addColumn<QString>("symbol");

    // Every symbol name the console's screens, rail, toolbar and banners draw.
    const QStringList used = {"archivebox",
                              "arrow.clockwise",
                              "arrow.left.arrow.right.square",
                              "arrow.triangle.2.circlepath",
                              "arrow.up.and.down.text.horizontal",
                              "arrow.up.circle.fill",
                              "bookmark",
                              "books.vertical",
                              "bubble.left.and.text.bubble.right",
                              "chart.bar.doc.horizontal",
                              "chart.bar.xaxis",
                              "chart.line.uptrend.xyaxis",
                              "chart.xyaxis.line",
                              "checkmark.circle.fill",
                              "checkmark.shield",
                              "chevron.right",
                              "circle",
                              "cube.transparent",
                              "cube.transparent.fill",
                              "doc.badge.gearshape",
                              "doc.text.magnifyingglass",
                              "exclamationmark.octagon.fill",
                              "exclamationmark.shield.fill",
                              "exclamationmark.triangle.fill",
                              "function",
                              "globe",
                              "info.circle.fill",
                              "largecircle.fill.circle",
                              "minus.circle",
                              "minus.magnifyingglass",
                              "person.crop.circle",
                              "play.fill",
                              "plus.bubble",
                              "plus.circle",
                              "plus.magnifyingglass",
                              "scale.3d",
                              "shield.lefthalf.filled",
                              "slider.horizontal.3",
                              "sparkles.rectangle.stack",
                              "square.and.arrow.down",
                              "square.and.arrow.up",
                              "square.stack.3d.up",
                              "trash",
                              "tray",
                              "waveform.path.ecg",
                              "waveform.path.ecg.rectangle"};
    // Each row is named after its symbol, so a failure says which one is missing.
    for (const QString& symbol : used)
        QTest::newRow(qPrintable(symbol)) << symbol;
}

void tst_ConsoleSymbol::screenSymbolResolvesToAThemeIcon()
{
    QFETCH(QString, symbol);

    const QString themeName = ConsoleSymbol::themeIconName(symbol);
    QVERIFY2(!themeName.isEmpty(), "the symbol table does not know this name");
    // The console can run under either theme, so an icon present in only one of them would vanish
    // when the desktop changes appearance.
    for (const QString& theme : {QStringLiteral("breeze"), QStringLiteral("breeze-dark")}) {
        // hasThemeIcon() asks the current theme, which must therefore be switched before each
        // lookup.
        QIcon::setThemeName(theme);
        QVERIFY2(QIcon::hasThemeIcon(themeName),
                 qPrintable(QStringLiteral("%1 has no icon %2").arg(theme, themeName)));
    }

    const QPixmap tinted =
        ConsoleSymbol::tintedPixmap(symbol, QSize(16, 16), ConsoleTheme::electricBlue().resolved());
    QVERIFY2(!tinted.isNull(), "the tinted symbol is empty");
    // A pixmap can have a size and still be blank, so its pixels are inspected too.
    QVERIFY2(!isFullyTransparent(tinted.toImage()), "the tinted symbol draws nothing");
    QVERIFY(!ConsoleSymbol::tintedIcon(symbol, ConsoleTheme::crimson()).isNull());
}

void tst_ConsoleSymbol::symbolWithoutIconDrawsNothing_data()
{
    QTest::addColumn<QString>("symbol");

    QTest::newRow("name outside the table") << "not.a.symbol";
    QTest::newRow("empty name") << "";
    QTest::newRow("Apple mark, which Breeze lacks") << "apple.logo";
    // The table must not pass unknown names through: a name the theme itself would understand is
    // refused as well.
    QTest::newRow("theme name instead of a symbol name") << "view-refresh";
}

void tst_ConsoleSymbol::symbolWithoutIconDrawsNothing()
{
    QFETCH(QString, symbol);

    QVERIFY(ConsoleSymbol::themeIconName(symbol).isEmpty());
    QVERIFY(ConsoleSymbol::icon(symbol).isNull());
    QVERIFY(ConsoleSymbol::tintedIcon(symbol, ConsoleTheme::crimson()).isNull());
    QVERIFY(ConsoleSymbol::tintedPixmap(symbol, QSize(16, 16), Qt::red).isNull());

    QImage canvas(24, 24, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without the fill, leftovers could pass for drawing.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    ConsoleSymbol::paint(painter, QRectF(0, 0, 24, 24), symbol, Qt::red);
    // Drawing is finished before the pixels are read.
    painter.end();
    QVERIFY2(isFullyTransparent(canvas), "an unknown symbol drew something");
}

void tst_ConsoleSymbol::iconThemeFollowsThePalette()
{
    // No event loop runs between the palette change and the comparison, so the theme name must
    // already have switched when setPalette() returns.
    QApplication::setPalette(paletteWith(QColor(30, 30, 30), Qt::white));
    QCOMPARE(QIcon::themeName(), QStringLiteral("breeze-dark"));

    QApplication::setPalette(paletteWith(QColor(239, 239, 239), Qt::black));
    QCOMPARE(QIcon::themeName(), QStringLiteral("breeze"));
}

QTEST_MAIN(tst_ConsoleSymbol)
#include "tst_ConsoleSymbol.moc"
