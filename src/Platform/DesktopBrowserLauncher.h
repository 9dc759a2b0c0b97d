#pragma once

#include "Platform/BrowserLauncher.h"

// The desktop's default web browser, through QDesktopServices.
class DesktopBrowserLauncher : public BrowserLauncher
{
public:
    bool openInBrowser(const QUrl& url) override;
};
