/*
 * Carries the perspective field to and from JSON text through ModelerPerspectives' raw values,
 * handing the reader the message for an unrecognised text.
 */
#include "DerivativesModeler/ModelerSnapshotPayload.h"

ModelerPerspective ModelerSnapshotPayload::PerspectiveText::read(const Json::Reader& reader)
{
    return Json::readRecognisedText(reader, ModelerPerspectives::fromRawValue,
                                    "is not a perspective of the modeler");
}

QJsonValue ModelerSnapshotPayload::PerspectiveText::write(ModelerPerspective perspective)
{
    return ModelerPerspectives::rawValue(perspective);
}
