// Unlocking: every element becomes selectable again.

#include "document/svgdocument.h"

void CSVGDocument::unlockAll()
{
    for (CSVGElement *element : allElements())
        element->setLocked(false);
}
