// Unlocking: every element becomes selectable again.

#include "editing/unlock.h"
#include "document/svgdocument.h"

void Unlock::unlockAll(CSVGDocument &doc)
{
    for (CSVGElement *element : doc.allElements())
        element->setLocked(false);
}
