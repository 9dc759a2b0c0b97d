#include "ConsoleLaunch.h"
#include "ConsoleWorkspace.h"
#include "Design/ConsoleLook.h"
#include "Platform/DescriptorRoom.h"
#include "Platform/SingleInstanceChannel.h"
#include "YarvoMacApp.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace {

// The URLs a launch was given: the desktop opens yarvo-mac:// callbacks as an argument.
QStringList urlArguments(const QStringList& arguments)
{
    QStringList urls;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments.at(i).contains(QStringLiteral("://")))
            urls.append(arguments.at(i));
    return urls;
}

// A launch that brought a sign-in callback and could not give it to the console says so, on
// stderr and in a box, as nobody may be watching a terminal when the browser starts it.
void reportUndeliveredCallbacks(const QString& problem)
{
    const QString text =
        QStringLiteral("The link could not be handed to a running Yarvo Console, so a sign-in "
                       "waiting for it does not complete: %1. Start the sign-in again once that "
                       "is put right.")
            .arg(problem);
    std::fprintf(stderr, "yarvo-console: %s\n", text.toLocal8Bit().constData());
    // Nobody could close a box on the offscreen platform.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Yarvo Console"),
                    QStringLiteral("The link could not be handed to Yarvo Console"),
                    QMessageBox::Ok);
    box.setInformativeText(text);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// The console, from its building to the end of its event loop: it is gone, its library written,
// when this returns.
int runConsole(SingleInstanceChannel& channel, QStringList notices, const QStringList& urls)
{
    YarvoMacApp console;
    QObject::connect(&channel, &SingleInstanceChannel::urlReceived, &console,
                     &YarvoMacApp::openURL);
    QObject::connect(&channel, &SingleInstanceChannel::activationRequested, &console, [&console] {
        console.window().raise();
        console.window().activateWindow();
    });
    if (!channel.isListening())
        notices.append(QStringLiteral("Browser sign-in callbacks and later launches cannot reach "
                                      "this console: ") +
                       channel.listenError() + QStringLiteral("."));
    if (!notices.isEmpty())
        console.workspace().setNotice(notices.join(u' '));
    // The window opens in the appearance the desktop asks for, not light and then dark.
    ConsoleLook::whenDesktopAppearanceKnown(&console, [&console] { console.show(); });
    QTimer::singleShot(0, &console, [&console, urls] {
        for (const QString& url : urls)
            console.openURL(url);
    });
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    // Before anything is opened: a session's default soft limit runs out long before the
    // system's own at a few hundred connections and files.
    DescriptorRoom::raiseSoftLimit();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Yarvo Console"));
    QApplication::setDesktopFileName(QStringLiteral("yarvo-console"));

    const QStringList urls = urlArguments(QApplication::arguments());
    SingleInstanceChannel channel(SingleInstanceChannel::defaultLocation());
    switch (channel.handOffOrListen(urls)) {
    case SingleInstanceChannel::Launch::handedOver:
        return 0;
    case SingleInstanceChannel::Launch::callbacksUndelivered:
        reportUndeliveredCallbacks(channel.listenError());
        return 1;
    case SingleInstanceChannel::Launch::console:
        break;
    }

    const ConsoleLaunch::Facilities facilities = ConsoleLaunch::startFacilities();
    if (facilities.cannotRun) {
        // No window could be painted to say it.
        std::fprintf(stderr, "yarvo-console: %s\n", facilities.cannotRun->toLocal8Bit().constData());
        return 1;
    }
    return ConsoleLaunch::finish(runConsole(channel, facilities.leftOut, urls));
}
