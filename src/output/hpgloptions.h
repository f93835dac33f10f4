#pragma once

// The cutting options of the HPGL encoder. One record per process
// (HpglOptions::current()) is written by HpglOutput::parseOptions and copied
// by each encoder; the job framing reads force and speed from it.
struct HpglOptions
{
    double resolutionX = 1016.0; // plotter units per inch
    double resolutionY = 1016.0;
    int pen = 1;
    int force = 24; // written into the job only when above 0
    int speed = 20; // written into the job only when above 0
    int orientation = 90; // carried, does not change the job
    bool mirrorX = false; // carried, does not change the job
    bool mirrorY = false; // carried, does not change the job
    bool center = false; // negative coordinates are kept instead of raised to 0
    double flat = 1.2; // sets the angular step of the knife-offset corner arcs
    double overcut = 1.0; // millimetres cut again past the start of a closed outline
    double toolOffset = 0.25; // drag-knife offset in millimetres; 0 or less: no compensation
    bool precut = true; // short aligning cut first (only with a tool offset)
    bool autoAlign = true; // carried, does not change the job
    bool windowcutting = false; // outlines cut as dashes with gaps
    int CuttingLength = 20; // dash length in whole millimetres
    double CuttingGap = 0.2; // gap length in millimetres
    double AbsoluteOffset = 0.0; // millimetres added to every x when above 0

    // The process-wide record. Before the first parse it holds the defaults,
    // with the dash and gap lengths taken from the settings store.
    static HpglOptions &current();
};
