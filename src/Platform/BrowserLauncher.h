#pragma once

class QUrl;

// Opens a page in the user's web browser, behind a seam: the console hands it to the desktop,
// tests record what would have been opened.
class BrowserLauncher
{
public:
    virtual ~BrowserLauncher() = default;

    // False when no browser could be asked to open the page.
    virtual bool openInBrowser(const QUrl& url) = 0;
};
