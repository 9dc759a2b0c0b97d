/*
 * Checks the console's look: how a palette reads as dark or light, which colours and fonts the
 * roles give, and how the desktop's colour scheme chooses the palette. The application palette is
 * the shared state: tests set it, colour roles resolve against it, and cleanup() makes it light
 * again. For the portal tests a fake settings portal answers on the session bus. There the order
 * matters: reinstallWith() puts the portal in place and clears the previous state, then
 * ConsoleLook::install() starts the look, and only then may the test wait for an answer or
 * announce a change.
 */
#include "Design/ConsoleBadge.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleLook.h"
#include "Design/ConsoleTheme.h"
#include "Design/DesktopColorScheme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFontInfo>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <functional>

// Lets the appearance travel through QVariant, which the test data columns are built on.
Q_DECLARE_METATYPE(ConsoleAppearance)

namespace {

// Sets Text as well as WindowText, so both text roles agree whichever one is read.
QPalette paletteWith(const QColor& window, const QColor& text)
{
    QPalette palette(window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    return palette;
}

QPalette darkDesktopPalette()
{
    return paletteWith(QColor(30, 30, 30), Qt::white);
}

QPalette lightDesktopPalette()
{
    return paletteWith(QColor(239, 239, 239), Qt::black);
}

// Maps a role's name to its function rather than to a colour, so that the colour is resolved when
// a test asks, under the palette set by then. A name missing here yields an empty function, which
// throws when called; a role used in a data row must therefore be listed.
const QHash<QString, std::function<ConsoleColor()>>& roles()
{
    static const QHash<QString, std::function<ConsoleColor()>> table = {
        {QStringLiteral("electricBlue"), ConsoleTheme::electricBlue},
        {QStringLiteral("crimson"), ConsoleTheme::crimson},
        {QStringLiteral("canvasBackground"), ConsoleTheme::canvasBackground},
        {QStringLiteral("surfaceElevated"), ConsoleTheme::surfaceElevated},
        {QStringLiteral("hairline"), ConsoleTheme::hairline},
        {QStringLiteral("machinedBevel"), ConsoleTheme::machinedBevel},
        {QStringLiteral("strongHairline"), ConsoleTheme::strongHairline},
        {QStringLiteral("tertiaryInk"), ConsoleTheme::tertiaryInk},
    };
    return table;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // The base class lets the event pass, so the widget still paints while it is being
        // counted.
        return QObject::eventFilter(watched, event);
    }
};

bool closeTo(float actual, float expected)
{
    // Allows less than one step of an 8-bit channel, about 0.0039, because QColor rounds the
    // opacity it stores.
    return qAbs(actual - expected) < 1.0f / 255.0f;
}

qreal layoutPointsOf(const QFont& font)
{
    // Undoes the conversion from layout points to typographic points. At 96 dots per inch, a font
    // of 10.125 points gives 10.125 * 96 / 72 = 13.5 layout points.
    return font.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 72.0;
}

// The fake is registered at this path and also sends its signal from it.
const auto portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
// Must agree with the literal in the Q_CLASSINFO of FakeSettingsPortal, or calls and signals would
// use different interfaces.
const auto settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The settings portal of a desktop, played by the test on the private session bus this test
// runs in (dbus-run-session): it answers "color-scheme" with a value wrapped `wraps` times in a
// variant, or with the portal's error when it holds none.
class FakeSettingsPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Left empty, the setting does not exist and Read() answers with an error.
    std::optional<uint> colorScheme;
    // Counts every variant around the number, including the one Read() returns, so 1 is the
    // smallest meaningful value.
    int wraps = 2;

    // As the desktop announces a change of its appearance settings.
    void announce(uint value)
    {
        // The signal is built as a plain message, so it goes out without a Qt signal having to be
        // exported. It does not touch colorScheme: a later Read() still answers the old value.
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, settingsInterface,
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(value));
        // Looks up the connection by the name portalBus() opened it under, so reinstallWith() must
        // have run before.
        QVERIFY(QDBusConnection(QStringLiteral("desktop-portal")).send(signal));
    }

public slots:
    // The slot's name is the D-Bus method name, hence the capital letter.
    QDBusVariant Read(const QString& group, const QString& key)
    {
        if (group != QStringLiteral("org.freedesktop.appearance") ||
            key != QStringLiteral("color-scheme") || !colorScheme) {
            // The error is the reply to the current call; the empty value returned below it is
            // then not sent.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        QVariant value(*colorScheme);
        // Starts at 1 because the return adds the last variant. With wraps at 2 the loop runs once
        // and the caller gets a variant in a variant; with wraps at 1 it does not run and the
        // number sits directly in the returned variant.
        for (int wrap = 1; wrap < wraps; ++wrap)
            value = QVariant::fromValue(QDBusVariant(value));
        return QDBusVariant(value);
    }
};

} // namespace

class tst_ConsoleTheme : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void appearanceComparesWindowWithText_data();
    void appearanceComparesWindowWithText();
    void roleTakesTheValueOfThePaletteAppearance_data();
    void roleTakesTheValueOfThePaletteAppearance();
    void paletteChangeRecoloursAndRepaintsTheKit();
    void opacityScalesBothAppearances();
    void brandGradientIgnoresTheAppearance();
    void consolePaletteReadsAsItsOwnAppearance_data();
    void consolePaletteReadsAsItsOwnAppearance();
    void fontRoleUsesAnInstalledFamilyAtItsSize_data();
    void fontRoleUsesAnInstalledFamilyAtItsSize();
    void desktopThemeChangeRederivesTheConsolePalette();
    void desktopColorSchemeChoosesThePalette_data();
    void desktopColorSchemeChoosesThePalette();
    void desktopColorSchemeChangesAreFollowed();

private:
    // Starts the console's look afresh, as at a start on a desktop whose portal is `portal`.
    static QDBusConnection portalBus();
    // Only borrows the portal; null stands for a desktop without one.
    void reinstallWith(FakeSettingsPortal* portal);
    // Held by the fixture because the bus keeps a plain pointer to the registered object, which
    // must stay alive beyond the function that registered it.
    std::unique_ptr<FakeSettingsPortal> m_portal;
};

void tst_ConsoleTheme::cleanup()
{
    QApplication::setPalette(lightDesktopPalette());
}

void tst_ConsoleTheme::appearanceComparesWindowWithText_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<ConsoleAppearance>("expected");

    QTest::newRow("dark window, white text") << darkDesktopPalette() << ConsoleAppearance::dark;
    QTest::newRow("light window, black text") << lightDesktopPalette() << ConsoleAppearance::light;
    // Neither colour is near black or white, so the row rests on which of the two is lighter.
    QTest::newRow("mid grey window, lighter grey text")
        << paletteWith(QColor(90, 90, 90), QColor(200, 200, 200)) << ConsoleAppearance::dark;
    // Fixes the tie: equal lightness counts as light.
    QTest::newRow("window as light as its text reads light")
        << paletteWith(QColor(128, 128, 128), QColor(128, 128, 128)) << ConsoleAppearance::light;
    // Green weighs far more than blue in perceived lightness.
    QTest::newRow("pure blue window under pure green text")
        << paletteWith(QColor(0, 0, 255), QColor(0, 255, 0)) << ConsoleAppearance::dark;
}

void tst_ConsoleTheme::appearanceComparesWindowWithText()
{
    QFETCH(QPalette, palette);
    QFETCH(ConsoleAppearance, expected);

    // For the blue and green row, a plain average of the channels would give 85 on both sides, a
    // tie that reads light; the expected dark shows that the channels are weighted.
    QCOMPARE(consoleAppearanceOf(palette), expected);
}

void tst_ConsoleTheme::roleTakesTheValueOfThePaletteAppearance_data()
{
    // The role is a key of roles(), not a display name.
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("expected");

    // Expected values: the console's colour table, sRGB components and opacity.
    QTest::newRow("electricBlue on a dark desktop")
        << "electricBlue" << true << QColor::fromRgbF(0.129f, 0.718f, 1.0f);
    QTest::newRow("electricBlue on a light desktop")
        << "electricBlue" << false << QColor::fromRgbF(0.078f, 0.404f, 0.659f);
    QTest::newRow("crimson on a light desktop")
        << "crimson" << false << QColor::fromRgbF(0.651f, 0.278f, 0.188f);
    QTest::newRow("canvas is near-black blue on dark")
        << "canvasBackground" << true << QColor::fromRgbF(0.02f, 0.024f, 0.039f);
    QTest::newRow("canvas is warm off-white on light")
        << "canvasBackground" << false << QColor::fromRgbF(0.965f, 0.941f, 0.902f);
    QTest::newRow("hairline is a faint blue-grey on dark")
        << "hairline" << true << QColor::fromRgbF(0.651f, 0.737f, 0.898f, 0.16f);
    QTest::newRow("hairline is opaque on light")
        << "hairline" << false << QColor::fromRgbF(0.847f, 0.8f, 0.729f, 1.0f);
    QTest::newRow("bevel nearly invisible on dark")
        << "machinedBevel" << true << QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.055f);
    QTest::newRow("bevel strong on light")
        << "machinedBevel" << false << QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.85f);
    QTest::newRow("strong hairline on light is light electricBlue at 0.38")
        << "strongHairline" << false << QColor::fromRgbF(0.078f, 0.404f, 0.659f, 0.38f);
    QTest::newRow("tertiary ink on dark")
        << "tertiaryInk" << true << QColor::fromRgbF(0.478f, 0.514f, 0.592f);
}

void tst_ConsoleTheme::roleTakesTheValueOfThePaletteAppearance()
{
    QFETCH(QString, role);
    QFETCH(bool, dark);
    QFETCH(QColor, expected);

    // The palette must be set before the role is resolved, since resolved() takes the value for
    // the application's current appearance.
    QApplication::setPalette(dark ? darkDesktopPalette() : lightDesktopPalette());
    const QColor resolved = roles().value(role)().resolved();
    // QColor compares its stored 16-bit channels, opacity included, while the message prints 8
    // bits each. Two colours can therefore differ here and still print alike.
    QVERIFY2(resolved == expected, qPrintable(QStringLiteral("%1 resolved to %2, expected %3")
                                                  .arg(role, resolved.name(QColor::HexArgb),
                                                       expected.name(QColor::HexArgb))));
}

void tst_ConsoleTheme::paletteChangeRecoloursAndRepaintsTheKit()
{
    // Has to be in place before the palette changes below, as the badge gets no repaint from Qt
    // itself.
    ConsoleLook::repaintOnPaletteChange();
    QApplication::setPalette(lightDesktopPalette());
    ConsoleBadge badge(QStringLiteral("Observed"), ConsoleTheme::emerald());
    // A palette of its own keeps Qt from repainting the badge for an inherited palette
    // change; the kit must still follow the application's appearance.
    badge.setPalette(lightDesktopPalette());
    badge.show();
    // A window that is not exposed gets no paint events, so the wait keeps the later count
    // meaningful.
    QVERIFY(QTest::qWaitForWindowExposed(&badge));
    const QColor lightPlate = ConsoleTheme::surfaceElevated().resolved();
    PaintCounter counter;
    // Installed only now, so that paints before the window was exposed are not counted.
    badge.installEventFilter(&counter);

    QApplication::setPalette(darkDesktopPalette());

    const QColor darkPlate = ConsoleTheme::surfaceElevated().resolved();
    QCOMPARE(darkPlate, QColor::fromRgbF(0.071f, 0.086f, 0.141f));
    QVERIFY2(darkPlate != lightPlate, "the plate colour did not follow the palette");
    // Paint events may arrive through the event loop, so the count is polled, whereas the colour
    // above must have changed at once.
    QTRY_VERIFY2(counter.paints > 0, "the badge was not repainted after the palette change");
}

void tst_ConsoleTheme::opacityScalesBothAppearances()
{
    // A banner wash: crimson at 0.1 in both appearances; the dark hairline's own 0.16
    // opacity is scaled, not replaced.
    const ConsoleColor wash = ConsoleTheme::crimson().withOpacity(0.1);
    // Crimson is opaque in itself, so scaling by 0.1 leaves 1.0 * 0.1 = 0.1.
    QVERIFY2(closeTo(wash.dark().alphaF(), 0.1f),
             qPrintable(QString::number(wash.dark().alphaF())));
    QVERIFY2(closeTo(wash.light().alphaF(), 0.1f),
             qPrintable(QString::number(wash.light().alphaF())));
    // rgb() leaves out the opacity, so this checks that only the opacity changed.
    QCOMPARE(wash.dark().rgb(), ConsoleTheme::crimson().dark().rgb());

    const ConsoleColor faintHairline = ConsoleTheme::hairline().withOpacity(0.5);
    // The dark hairline gives 0.16 * 0.5 = 0.08 and the opaque light one 1.0 * 0.5 = 0.5.
    // Replacing the opacity would give 0.5 for both.
    QVERIFY2(closeTo(faintHairline.dark().alphaF(), 0.08f),
             qPrintable(QString::number(faintHairline.dark().alphaF())));
    QVERIFY2(closeTo(faintHairline.light().alphaF(), 0.5f),
             qPrintable(QString::number(faintHairline.light().alphaF())));
}

void tst_ConsoleTheme::brandGradientIgnoresTheAppearance()
{
    const QRectF bar(0, 0, 3, 18);
    QApplication::setPalette(darkDesktopPalette());
    const QLinearGradient onDark = ConsoleTheme::yarvoGradient(bar);
    QApplication::setPalette(lightDesktopPalette());
    const QLinearGradient onLight = ConsoleTheme::yarvoGradient(bar);

    QCOMPARE(onDark.stops(), onLight.stops());
    const QGradientStops expectedStops = {{0.0, QColor::fromRgbF(0.086f, 0.545f, 0.82f)},
                                          {1.0, QColor::fromRgbF(0.388f, 0.204f, 0.604f)}};
    // Checking one gradient is enough, since the two were just found to have equal stops.
    QCOMPARE(onDark.stops(), expectedStops);
    QCOMPARE(onDark.start(), bar.topLeft());
    // QRectF's corner is the true edge, so the gradient runs from (0, 0) to (3, 18).
    QCOMPARE(onDark.finalStop(), bar.bottomRight());
}

void tst_ConsoleTheme::consolePaletteReadsAsItsOwnAppearance_data()
{
    QTest::addColumn<ConsoleAppearance>("appearance");
    QTest::newRow("dark") << ConsoleAppearance::dark;
    QTest::newRow("light") << ConsoleAppearance::light;
}

void tst_ConsoleTheme::consolePaletteReadsAsItsOwnAppearance()
{
    QFETCH(ConsoleAppearance, appearance);

    // Built from the appearance alone and not installed, so the application's palette plays no
    // part in the result.
    const QPalette palette = ConsoleLook::palette(appearance);

    // Installing the console palette must not flip the appearance it was built for.
    QCOMPARE(consoleAppearanceOf(palette), appearance);
    QCOMPARE(palette.color(QPalette::Window), ConsoleTheme::canvasBackground().in(appearance));
}

void tst_ConsoleTheme::fontRoleUsesAnInstalledFamilyAtItsSize_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<qreal>("points");
    // Carried as an int and turned back into QFont::Weight for the comparison.
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("monospaced");

    QTest::newRow("windowTitle") << ConsoleFont::windowTitle() << 18.0 << int(QFont::DemiBold)
                                 << false;
    // Half sizes must survive the conversion to points without being rounded to whole ones.
    QTest::newRow("sectionTitle, a half size")
        << ConsoleFont::sectionTitle() << 13.5 << int(QFont::DemiBold) << false;
    QTest::newRow("kicker") << ConsoleFont::kicker() << 11.5 << int(QFont::Medium) << false;
    QTest::newRow("body") << ConsoleFont::body() << 13.5 << int(QFont::Normal) << false;
    QTest::newRow("metricHero") << ConsoleFont::metricHero() << 21.0 << int(QFont::DemiBold)
                                << true;
    QTest::newRow("numericReadout")
        << ConsoleFont::numericReadout() << 12.5 << int(QFont::Medium) << true;
    QTest::newRow("technicalID") << ConsoleFont::technicalID() << 11.5 << int(QFont::Medium)
                                 << true;
}

void tst_ConsoleTheme::fontRoleUsesAnInstalledFamilyAtItsSize()
{
    QFETCH(QFont, font);
    QFETCH(qreal, points);
    QFETCH(int, weight);
    QFETCH(bool, monospaced);

    // QFontInfo describes the font that was actually matched. If the family is not installed, Qt
    // substitutes another, and the family comparison reveals it.
    const QFontInfo resolved(font);
    const QString expectedFamily =
        monospaced ? ConsoleFont::monospacedFamily() : ConsoleFont::systemFamily();
    QVERIFY2(resolved.family() == expectedFamily,
             qPrintable(QStringLiteral("resolved to %1; is the %2 font installed?")
                            .arg(resolved.family(), expectedFamily)));
    QCOMPARE(resolved.fixedPitch(), monospaced);
    // The weight is read from the requested font, not from the matched one.
    QCOMPARE(font.weight(), QFont::Weight(weight));
    // One point of the console's layout is one device-independent pixel.
    QVERIFY2(
        qAbs(layoutPointsOf(font) - points) < 1e-6,
        qPrintable(
            QStringLiteral("%1 layout points, expected %2").arg(layoutPointsOf(font)).arg(points)));
}

void tst_ConsoleTheme::desktopThemeChangeRederivesTheConsolePalette()
{
    // The look is installed first and the dark palette set over it, because installing afterwards
    // would choose a palette again.
    ConsoleLook::install();
    // As if the console had started on a dark desktop that has since switched to light (the
    // offscreen desktop is light).
    QApplication::setPalette(ConsoleLook::palette(ConsoleAppearance::dark));
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QEvent themeChange(QEvent::ThemeChange);
    // The event goes to the native window, and windowHandle() is null until the widget has one;
    // hence the window is shown first.
    QCoreApplication::sendEvent(window.windowHandle(), &themeChange);

    QTRY_COMPARE(consoleAppearanceOf(QApplication::palette()), ConsoleAppearance::light);
    // The platform's own palette is light too, so the appearance alone would not prove that the
    // console's palette was installed; its canvas colour does.
    QCOMPARE(QApplication::palette().color(QPalette::Window),
             ConsoleTheme::canvasBackground().light());
}

QDBusConnection tst_ConsoleTheme::portalBus()
{
    // A named connection, separate from QDBusConnection::sessionBus(). Asking again with the same
    // name gives the connection already open, so the registrations in reinstallWith() act on the
    // same one.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                         QStringLiteral("desktop-portal"));
}

void tst_ConsoleTheme::reinstallWith(FakeSettingsPortal* portal)
{
    QDBusConnection bus = portalBus();
    QVERIFY2(bus.isConnected(), "run under dbus-run-session");
    // registerObject() does not replace an object already at the path, so the previous fake is
    // removed first.
    bus.unregisterObject(portalPath);
    if (portal != nullptr) {
        QVERIFY(bus.registerObject(portalPath, portal, QDBusConnection::ExportAllSlots));
        // The name is claimed after the object is registered, so that whoever finds the service
        // also finds the object.
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    } else {
        // Earlier rows may have claimed the name; it is released so that no portal can be found.
        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    // Removes the watcher left by an earlier install, so that the next one starts without its
    // state. On the first run there is none, and deleting null does nothing.
    delete qApp->findChild<DesktopColorScheme*>(QString(), Qt::FindDirectChildrenOnly);
    QApplication::setPalette(QPalette()); // the offscreen platform's own: light
}

void tst_ConsoleTheme::desktopColorSchemeChoosesThePalette_data()
{
    QTest::addColumn<int>("colorScheme"); // -1: the portal has no such setting
    QTest::addColumn<int>("wraps");
    QTest::addColumn<ConsoleAppearance>("appearance");
    QTest::newRow("prefers dark") << 1 << 2 << ConsoleAppearance::dark;
    // A caller that always unwraps twice, or only once, fails on one of these first two rows.
    QTest::newRow("prefers dark, value wrapped once") << 1 << 1 << ConsoleAppearance::dark;
    QTest::newRow("prefers light") << 2 << 2 << ConsoleAppearance::light;
    QTest::newRow("no preference: the platform palette's") << 0 << 2 << ConsoleAppearance::light;
    // An unknown number must be treated like no preference, not as dark or light by its size.
    QTest::newRow("a value the portal does not define") << 7 << 2 << ConsoleAppearance::light;
    QTest::newRow("no such setting") << -1 << 2 << ConsoleAppearance::light;
}

// The window is shown once the desktop has answered, in the appearance it asked for.
void tst_ConsoleTheme::desktopColorSchemeChoosesThePalette()
{
    QFETCH(int, colorScheme);
    QFETCH(int, wraps);
    QFETCH(ConsoleAppearance, appearance);
    m_portal = std::make_unique<FakeSettingsPortal>();
    // For -1 the optional stays empty, which makes Read() answer with its error.
    if (colorScheme >= 0)
        m_portal->colorScheme = uint(colorScheme);
    m_portal->wraps = wraps;
    // The portal must be on the bus before the look is installed, or the first question would find
    // nobody.
    reinstallWith(m_portal.get());
    ConsoleLook::install();

    QWidget window;
    // Stays empty until the callback runs, which tells "not called yet" apart from either
    // appearance.
    std::optional<ConsoleAppearance> whenShown;
    ConsoleLook::whenDesktopAppearanceKnown(&window, [&] {
        // Read inside the callback, before the window is shown. A palette that came right only
        // afterwards would fail the test, as the window would first appear in the wrong colours.
        whenShown = consoleAppearanceOf(QApplication::palette());
        window.show();
    });
    QTRY_VERIFY(whenShown.has_value());
    QCOMPARE(*whenShown, appearance);
    QCOMPARE(QApplication::palette().color(QPalette::Window),
             ConsoleTheme::canvasBackground().in(appearance));
}

void tst_ConsoleTheme::desktopColorSchemeChangesAreFollowed()
{
    m_portal = std::make_unique<FakeSettingsPortal>();
    m_portal->colorScheme = 2;
    reinstallWith(m_portal.get());
    ConsoleLook::install();
    // Waits for the first answer, so that the light palette below is the portal's choice and the
    // announcement cannot overtake it.
    QTRY_VERIFY(qApp->findChild<DesktopColorScheme*>()->isSettled());
    QCOMPARE(consoleAppearanceOf(QApplication::palette()), ConsoleAppearance::light);

    // The fake would still answer 2 if asked, so dark can only come from the value carried by the
    // signal.
    m_portal->announce(1);
    QTRY_COMPARE(consoleAppearanceOf(QApplication::palette()), ConsoleAppearance::dark);
    QCOMPARE(QApplication::palette().color(QPalette::Window),
             ConsoleTheme::canvasBackground().dark());
    // Back to no preference: the platform theme's palette decides again (light offscreen).
    m_portal->announce(0);
    QTRY_COMPARE(consoleAppearanceOf(QApplication::palette()), ConsoleAppearance::light);

    // Without a portal at all the console starts at once, in the platform's appearance.
    reinstallWith(nullptr);
    // Installed again after the watcher was removed, this time with no portal name on the bus.
    ConsoleLook::install();
    bool shown = false;
    QObject context;
    ConsoleLook::whenDesktopAppearanceKnown(&context, [&shown] { shown = true; });
    // Two seconds instead of QTest's usual five: without a portal, the start must not hang on a
    // D-Bus call that waits for its timeout.
    QTRY_VERIFY_WITH_TIMEOUT(shown, 2000);
    QCOMPARE(consoleAppearanceOf(QApplication::palette()), ConsoleAppearance::light);
}

// The moc file included below covers both Q_OBJECT classes defined in this source, the fake portal
// as well as the test.
QTEST_MAIN(tst_ConsoleTheme)
#include "tst_ConsoleTheme.moc"
