#include "Platform/DesktopBrowserLauncher.h"

#include <QDesktopServices>
#include <QUrl>

bool DesktopBrowserLauncher::openInBrowser(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
