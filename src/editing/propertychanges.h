#pragma once

#include <QStringList>

class CSVGDocument;

// Style, size and text changes of the selection from the main window's style
// commands and canvas-size fields, and the defaults of new shapes they set.
namespace PropertyChanges {

// Sets the attributes named to the values paired by position on the
// highlighted element or else on every selected one, as one undo step;
// with nothing selected "width" and "height" resize the canvas instead.
// "textcontent" sets a text element's text. Bold, italic and underline
// switch off when set again. With updateDefaults the values also become
// the style of new shapes. Lists of unequal length change nothing.
void setProperties(CSVGDocument &doc, const QStringList &names, const QStringList &values,
                   bool updateDefaults);

} // namespace PropertyChanges
