#pragma once

#include <QList>

class CSVGDocument;

// The angles in degrees the fit check tries for a nesting rotation code:
// 0 any whole degree, 90 quarter turns, 180 half turns, 360 none.
QList<int> candidateRotations(int rotationCode);

// Whether some selected piece fits the sheet under none of its candidate
// rotations. The sheet width runs across the film (the piece's y extent), the
// length along it (x extent); a length of 0.01 or less is unlimited. Pieces
// carrying a tear line and outlines of fewer than 3 points are not checked.
bool anyPieceTooLarge(CSVGDocument *document, double sheetWidth, double sheetLength,
                      int rotationCode);
