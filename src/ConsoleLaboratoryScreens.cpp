#include "ConsoleLaboratoryScreens.h"

#include "ConsoleLaboratories.h"

namespace {

// The laboratory's registration with the screen its views library makes (each laboratory's
// header declares it). The root built the laboratory from this same registration, so it is a
// Lab.
template <class Lab> LaboratoryRegistration withScreen()
{
    LaboratoryRegistration registration = laboratoryRegistration<Lab>();
    registration.makeScreen = [](Laboratory& laboratory) {
        return makeLaboratoryScreen(static_cast<Lab&>(laboratory));
    };
    return registration;
}

template <class... Labs> QList<LaboratoryRegistration> withScreens(LaboratoryList<Labs...>)
{
    return {withScreen<Labs>()...};
}

} // namespace

namespace ConsoleLaboratoryScreens {

QList<LaboratoryRegistration> registrations()
{
    return withScreens(ConsoleLaboratories());
}

} // namespace ConsoleLaboratoryScreens
