#include "mainwindow/actionicons.h"

#include "dialogs/dialogimages.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerActionIcons()
{
    Q_INIT_RESOURCE(actionicons);
}

void initActionIcons()
{
    static const bool registered = (registerActionIcons(), true);
    Q_UNUSED(registered);
    // "Fill Comment" shows the fill colour button's picture.
    initDialogImages();
}
