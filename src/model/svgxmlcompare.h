#pragma once

class CSVGElement;

// Telling whether two elements are written alike without writing them.
namespace CSVGXmlCompare {

// True only where CSVGElement::writeXml (without a clip, at one indent)
// writes both as the same text, told from what the text is made of. False
// does not mean that the texts differ: an empty attribute, for one, is
// written as an absent one.
bool writtenAlike(const CSVGElement &a, const CSVGElement &b);

} // namespace CSVGXmlCompare
