#pragma once

class CSVGDocument;

// Unlocking: every element becomes selectable again.
namespace Unlock {

// Clears the locked flag of the root and every element below it.
void unlockAll(CSVGDocument &doc);

} // namespace Unlock
