#pragma once

#include "Architecture/Laboratory.h"

#include <QList>

// The console's laboratories (ConsoleLaboratories) with their screens, as the window registers
// them.
namespace ConsoleLaboratoryScreens {

QList<LaboratoryRegistration> registrations();

} // namespace ConsoleLaboratoryScreens
