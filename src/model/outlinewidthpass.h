#pragma once

// The setting "LineWidth" read once for a run of outline drawing. Reading the
// settings store for every piece costs more than drawing a small piece, so a
// drawing pass opens one of these; a pen made while it lives takes the width
// read when the outermost one began. Without one the setting is read at once,
// and a pass begun after the settings dialog wrote shows the new width.
class CSVGOutlineWidthPass
{
public:
    CSVGOutlineWidthPass();
    ~CSVGOutlineWidthPass();
    CSVGOutlineWidthPass(const CSVGOutlineWidthPass &) = delete;
    CSVGOutlineWidthPass &operator=(const CSVGOutlineWidthPass &) = delete;

    // The width in device pixels: the pass's own on this thread, else the
    // setting as it is now.
    static int width();
};
