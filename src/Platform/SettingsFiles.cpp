#include "Platform/SettingsFiles.h"

#include "Platform/FileImport.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The refusal of the first of `paths` that may not be used, with the folder it stands in.
struct FolderRefusal
{
    QString folder;
    QString reason;
};

std::optional<FolderRefusal> firstRefusal(const QStringList& paths)
{
    for (const QString& path : paths)
        if (std::optional<QString> reason = SettingsFiles::refusal(path))
            return FolderRefusal{QDir::toNativeSeparators(QFileInfo(path).absolutePath()),
                                 std::move(*reason)};
    return std::nullopt;
}

// Settings with nowhere to go but a private temporary folder, kept alive as long as they are.
struct SessionSettings
{
    QTemporaryDir folder;
    QSettings settings{folder.filePath(QStringLiteral("YarvoConsole.ini")), QSettings::IniFormat};
};

} // namespace

namespace SettingsFiles {

std::optional<QString> refusal(const QString& path)
{
    if (std::optional<QString> reason = FileImport::notARegularFile(path))
        return reason;
    return FileImport::notARegularFile(path + QStringLiteral(".lock"));
}

QString consolePath()
{
    // Where QSettings keeps the user's settings of this organization and application.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/YarvoConsole/YarvoConsole.ini");
}

std::shared_ptr<QSettings> openConsoleSettings()
{
    // The one file the console writes, and no fallback beside it: QSettings would read (and
    // wait on) a file for the organization and the system's folders too.
    const QString path = consolePath();
    if (!refusal(path))
        return std::make_shared<QSettings>(path, QSettings::IniFormat);
    auto session = std::make_shared<SessionSettings>();
    return std::shared_ptr<QSettings>(session, &session->settings);
}

std::optional<QString> consoleSettingsLeftOut()
{
    const std::optional<FolderRefusal> refused = firstRefusal({consolePath()});
    if (!refused)
        return std::nullopt;
    return QStringLiteral("The console's settings in \"%1\" could not be used, so they are kept "
                          "for this session only and nothing there was changed: %2")
        .arg(refused->folder, refused->reason);
}

std::optional<QString> filePanelRefusal(const QString& panel)
{
    QStringList paths;
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        paths.append(QDir(folder).filePath(QStringLiteral("QtProject.conf")));
    const std::optional<FolderRefusal> refused = firstRefusal(paths);
    if (!refused)
        return std::nullopt;
    return QStringLiteral("The console did not open %1: the panel keeps its settings in \"%2\", "
                          "and %3 Move it aside, then try again.")
        .arg(panel, refused->folder, refused->reason);
}

} // namespace SettingsFiles
