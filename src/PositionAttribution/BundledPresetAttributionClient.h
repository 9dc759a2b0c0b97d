#pragma once

#include "PositionAttribution/PositionResearchRecord.h"

#include <QList>
#include <QString>

// The offline reader of the preset resource "PositionAttributionPresets.json". The "bundle" is
// the folder it is looked up in: the program's own resources by default, a test's folder
// otherwise. The file is read anew on every call.
class BundledPresetAttributionClient
{
public:
    static constexpr const char* resourceName = "PositionAttributionPresets.json";

    explicit BundledPresetAttributionClient(QString bundleDirectory = QStringLiteral(":/"));

    const QString& bundleDirectory() const { return m_bundleDirectory; }

    // The exhibits in file order. Throws PositionAttributionClientError::missingBundledPresets
    // when there is no such file, ConsoleError when it cannot be read and Json::DecodeError when
    // it is not a presets bundle.
    QList<PresetExhibit> loadPresets() const;

private:
    QString m_bundleDirectory;
};
