#pragma once

class CSVGDocument;

// Commands on outline points picked beforehand with the rubber band: cutting
// an outline open at the picked runs, rebuilding it without the picked
// points, and removing the picked features of grouped designs. Each run that
// changes the design is one undo step.
namespace PickedPointCommands {

// The target is the first selected shape, or the last shape child of a
// selected group that has picked points. Each successful run is one undo
// step and ends in the select tool with nothing selected.
// Cuts the target's outline open at the picked runs into open paths
// (warns "Invalid selection!" when every point is picked).
void cutCurve(CSVGDocument &doc);
// Rebuilds the target's outline without the picked points, when at least
// three points remain.
void deletePoints(CSVGDocument &doc);
// Removes every shape with picked points from the top-level groups.
void deleteFeature(CSVGDocument &doc);

} // namespace PickedPointCommands
