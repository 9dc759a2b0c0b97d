#include "ConsoleWorkspace.h"
#include "Design/ConsoleLook.h"
#include "Platform/SingleInstanceChannel.h"
#include "YarvoMacApp.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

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

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Yarvo Console"));
    QApplication::setDesktopFileName(QStringLiteral("yarvo-console"));

    const QStringList urls = urlArguments(QApplication::arguments());
    const SingleInstanceChannel::Location location = SingleInstanceChannel::defaultLocation();
    SingleInstanceChannel channel(location.socketPath);
    if (channel.forwardToRunningInstance(urls))
        return 0;
    const bool listening = channel.listen();

    ConsoleLook::install();
    YarvoMacApp console;
    QObject::connect(&channel, &SingleInstanceChannel::urlReceived, &console,
                     &YarvoMacApp::openURL);
    QObject::connect(&channel, &SingleInstanceChannel::activationRequested, &console, [&console] {
        console.window().raise();
        console.window().activateWindow();
    });
    if (!listening)
        console.workspace().setNotice(
            QStringLiteral("Browser sign-in callbacks and later launches cannot reach this "
                           "console: ") +
            (location.problem.isEmpty() ? channel.listenError() : location.problem) +
            QStringLiteral("."));
    // The window opens in the appearance the desktop asks for, not light and then dark.
    ConsoleLook::whenDesktopAppearanceKnown(&console, [&console] { console.show(); });
    QTimer::singleShot(0, &console, [&console, urls] {
        for (const QString& url : urls)
            console.openURL(url);
    });
    return QApplication::exec();
}
