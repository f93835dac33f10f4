/*
 * Nested passes on one thread share one reading: the constructor reads the setting only at depth
 * 0, and width() returns that copy while depth is above 0.
 */
#include "model/outlinewidthpass.h"

#include "model/svgconfig.h"

#include <QString>
#include <QVariant>

namespace {

// Per thread: the settings store is read per thread as well.
struct PassState
{
    int depth = 0;
    int width = 0;
};
thread_local PassState passState;

int settingWidth()
{
    return CSVGConfig::value(QStringLiteral("LineWidth")).toInt();
}

} // namespace

CSVGOutlineWidthPass::CSVGOutlineWidthPass()
{
    if (passState.depth == 0)
        passState.width = settingWidth();
    ++passState.depth;
}

CSVGOutlineWidthPass::~CSVGOutlineWidthPass()
{
    // The old width stays, but is ignored at depth 0.
    --passState.depth;
}

int CSVGOutlineWidthPass::width()
{
    return passState.depth > 0 ? passState.width : settingWidth();
}
