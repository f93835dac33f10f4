#pragma once

// Registers the action icons (":/images/..."), drawn by
// tools/action-icons/make_icons.py. A resource file in a static library is
// dropped by the linker unless someone asks for it; calls after the first do
// nothing.
void initActionIcons();
