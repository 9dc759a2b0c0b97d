#pragma once

#include "Platform/BrowserLauncher.h"

// The desktop's default web browser. Where the desktop's opener (xdg-open) is installed it is
// run and its answer awaited: it reports at once when no browser could take the page, which
// QDesktopServices never passes on. An opener that has not answered after a few seconds is
// showing the page (some run the browser itself until it closes).
class DesktopBrowserLauncher : public BrowserLauncher
{
public:
    QCoro::Task<bool> openInBrowser(QUrl url) override;
};
