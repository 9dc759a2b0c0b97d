/*
 * Loads the preset exhibits in one blocking pass: finds the file, reads it whole and decodes it by
 * the same date rule as the service's replies.
 */
#include "PositionAttribution/BundledPresetAttributionClient.h"

#include "PositionAttribution/PositionAttributionClientError.h"

#include <QDir>
#include <QFile>

BundledPresetAttributionClient::BundledPresetAttributionClient(QString bundleDirectory)
    : m_bundleDirectory(std::move(bundleDirectory))
{
}

QList<PresetExhibit> BundledPresetAttributionClient::loadPresets() const
{
    QFile file(QDir(m_bundleDirectory).filePath(QString::fromLatin1(resourceName)));
    // Asked before opening, so that an absent file and an unreadable one end in different
    // failures.
    if (!file.exists())
        throw PositionAttributionClientError::missingBundledPresets();
    if (!file.open(QIODevice::ReadOnly))
        throw ConsoleError(QStringLiteral("Could not read ") + QString::fromLatin1(resourceName) +
                           QStringLiteral(": ") + file.errorString());
    return AttributionDateCodec::decode<PositionPresetsBundle>(file.readAll()).presets;
}
