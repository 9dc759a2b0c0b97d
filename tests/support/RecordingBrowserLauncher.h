#pragma once

#include "Platform/BrowserLauncher.h"

#include <QList>
#include <QUrl>
#include <functional>

// A browser that only remembers which pages it was asked to open. `onOpen` lets a test play the
// user in the browser (return through the callback address, or give up), and `opens` decides
// whether the desktop had a browser at all.
class RecordingBrowserLauncher : public BrowserLauncher
{
public:
    QList<QUrl> openedPages;
    bool opens = true;
    std::function<void(const QUrl&)> onOpen;

    QCoro::Task<bool> openInBrowser(QUrl url) override
    {
        openedPages.append(url);
        if (opens && onOpen)
            onOpen(url);
        co_return opens;
    }
};
