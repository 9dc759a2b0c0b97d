#include "Platform/DesktopBrowserLauncher.h"

#include <QCoroProcess>
#include <QCoroSignal>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <chrono>

namespace {

constexpr std::chrono::seconds startWait{5};
constexpr std::chrono::seconds answerWait{4};

} // namespace

QCoro::Task<bool> DesktopBrowserLauncher::openInBrowser(QUrl url)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        co_return QDesktopServices::openUrl(url);
    // The opener may outlive this wait (running the browser itself): it is deleted only once
    // the wait is over and the opener has ended.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    bool opened = co_await qCoro(process).waitForStarted(startWait);
    if (opened && process->state() != QProcess::NotRunning) {
        // Still running after a while: it is showing the page.
        const auto finished = co_await qCoro(process, &QProcess::finished, answerWait);
        if (!finished) {
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
            co_return true;
        }
    }
    opened = opened && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    process->deleteLater();
    co_return opened;
}
