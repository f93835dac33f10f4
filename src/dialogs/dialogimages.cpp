#include "dialogs/dialogimages.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerDialogImages()
{
    Q_INIT_RESOURCE(dialogimages);
}

void initDialogImages()
{
    static const bool registered = (registerDialogImages(), true);
    Q_UNUSED(registered);
}
