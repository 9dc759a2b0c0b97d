#pragma once

#include <QUrl>

#include <QCoroTask>

// Opens a page in the user's web browser, behind a seam: the console hands it to the desktop,
// tests record what would have been opened.
class BrowserLauncher
{
public:
    virtual ~BrowserLauncher() = default;

    // False when no browser could open the page. The desktop's opener may take a moment to
    // report that it failed, so the answer is awaited.
    virtual QCoro::Task<bool> openInBrowser(QUrl url) = 0;
};
