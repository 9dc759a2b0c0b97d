#include "Design/ConsoleLook.h"

#include "Design/ConsoleFocusRing.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleStyle.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTheme.h"
#include "Design/DesktopColorScheme.h"
#include "Platform/LaunchFacilities.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

// The size of the platform's standard control text.
constexpr qreal applicationFontPoints = 13.0;

void setBothActiveAndInactive(QPalette& palette, QPalette::ColorRole role, const QColor& color)
{
    palette.setColor(QPalette::Active, role, color);
    palette.setColor(QPalette::Inactive, role, color);
}

const auto followerObjectName = QStringLiteral("consoleDesktopThemeFollower");
const auto repainterObjectName = QStringLiteral("consolePaletteRepainter");
const auto colorSchemeObjectName = QStringLiteral("consoleDesktopColorScheme");

// The start waits at most this long for the desktop's light or dark preference before it shows
// the window, so the window does not open light and turn dark a moment later.
constexpr int appearanceWaitMilliseconds = 250;

DesktopColorScheme* desktopColorScheme()
{
    QCoreApplication* application = QCoreApplication::instance();
    return application == nullptr ? nullptr
                                  : application->findChild<DesktopColorScheme*>(
                                        colorSchemeObjectName, Qt::FindDirectChildrenOnly);
}

// The console palette for the appearance the desktop asks for: its stated light or dark
// preference, or else the appearance of the palette its platform theme gives.
void followDesktop()
{
    const DesktopColorScheme* scheme = desktopColorScheme();
    std::optional<ConsoleAppearance> appearance = scheme ? scheme->preference() : std::nullopt;
    if (!appearance) {
        // The console palette is set explicitly; dropping it reads the platform's again.
        QApplication::setPalette(QPalette());
        appearance = currentConsoleAppearance();
    }
    QApplication::setPalette(ConsoleLook::palette(*appearance));
}

// Widgets read the console's colours when they paint, so a change of the application palette
// (the desktop switching between light and dark, or a test) only has to repaint every widget
// once. Qt repaints a widget only when its own resolved palette changed, which misses the
// widgets that set a palette of their own and the custom drawing that ignores the palette.
class PaletteRepainter : public QObject
{
public:
    explicit PaletteRepainter(QObject* application) : QObject(application)
    {
        setObjectName(repainterObjectName);
        application->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::ApplicationPaletteChange)
            for (QWidget* widget : QApplication::allWidgets())
                widget->update();
        return QObject::eventFilter(watched, event);
    }
};

// The console palette is set explicitly, so Qt no longer passes the desktop's palette on when
// the desktop switches between light and dark. On a theme change this reads the desktop's
// appearance again and sets the console palette for it.
class DesktopThemeFollower : public QObject
{
public:
    explicit DesktopThemeFollower(QObject* application) : QObject(application)
    {
        setObjectName(followerObjectName);
        application->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every window is told of a theme change; one re-read serves them all.
        if (event->type() == QEvent::ThemeChange && !m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                m_pending = false;
                followDesktop();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_pending = false;
};

} // namespace

namespace ConsoleLook {

QStringList install()
{
    // The style first: setting a style resets the palette to the style's own.
    if (qobject_cast<ConsoleStyle*>(QApplication::style()) == nullptr)
        QApplication::setStyle(new ConsoleStyle);
    QApplication::setFont(ConsoleFont::system(applicationFontPoints));
    QApplication::setPalette(palette(currentConsoleAppearance()));
    const QStringList iconFoldersLeftOut = ConsoleSymbol::installIconTheme();
    repaintOnPaletteChange();
    ConsoleFocusRing::install();
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr &&
        application->findChild<QObject*>(followerObjectName, Qt::FindDirectChildrenOnly) == nullptr)
        new DesktopThemeFollower(application);
    if (application != nullptr && desktopColorScheme() == nullptr) {
        auto* scheme = new DesktopColorScheme(LaunchFacilities::sessionBus(), application);
        scheme->setObjectName(colorSchemeObjectName);
        QObject::connect(scheme, &DesktopColorScheme::preferenceChanged, scheme, followDesktop);
    }
    return iconFoldersLeftOut;
}

void whenDesktopAppearanceKnown(QObject* context, const std::function<void()>& action)
{
    DesktopColorScheme* scheme = desktopColorScheme();
    if (scheme == nullptr || scheme->isSettled()) {
        action();
        return;
    }
    // Whichever comes first: the desktop's answer or the end of the wait.
    auto ran = std::make_shared<bool>(false);
    const auto runOnce = [ran, action] {
        if (*ran)
            return;
        *ran = true;
        action();
    };
    QObject::connect(scheme, &DesktopColorScheme::settled, context, runOnce,
                     Qt::SingleShotConnection);
    QTimer::singleShot(appearanceWaitMilliseconds, context, runOnce);
}

void repaintOnPaletteChange()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr && application->findChild<QObject*>(
                                      repainterObjectName, Qt::FindDirectChildrenOnly) == nullptr)
        new PaletteRepainter(application);
}

QPalette palette(ConsoleAppearance appearance)
{
    const auto in = [appearance](const ConsoleColor& color) { return color.in(appearance); };
    const QColor text = in(ConsoleTheme::primaryInk());
    const QColor fadedText = in(ConsoleTheme::tertiaryInk());
    const QColor window = in(ConsoleTheme::canvasBackground());
    const QColor control = in(ConsoleTheme::surfaceElevated());
    const QColor accent = in(ConsoleTheme::electricBlue());

    // Derives the bevel shades (light, mid, dark, shadow) from the control and window colours.
    QPalette result(control, window);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
        setBothActiveAndInactive(result, role, text);
    setBothActiveAndInactive(result, QPalette::Base, control);
    setBothActiveAndInactive(result, QPalette::AlternateBase, in(ConsoleTheme::surfaceRecessed()));
    setBothActiveAndInactive(result, QPalette::ToolTipBase, control);
    setBothActiveAndInactive(result, QPalette::PlaceholderText, fadedText);
    setBothActiveAndInactive(result, QPalette::Highlight, accent);
    setBothActiveAndInactive(result, QPalette::HighlightedText,
                             appearance == ConsoleAppearance::dark ? window : Qt::white);
    setBothActiveAndInactive(result, QPalette::Link, accent);
    setBothActiveAndInactive(result, QPalette::LinkVisited, in(ConsoleTheme::violetSoft()));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        result.setColor(QPalette::Disabled, role, fadedText);
    return result;
}

} // namespace ConsoleLook
