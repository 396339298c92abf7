#include "window_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerCalventoResources()
{
    Q_INIT_RESOURCE(calvento);
}

void loadWindowResources()
{
    static const bool registered = [] {
        registerCalventoResources();
        return true;
    }();
    Q_UNUSED(registered);
}
