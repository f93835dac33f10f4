#pragma once

class CActionComposite;
class CSVGDocument;

// One command's attribute changes on the selection as one undo step: opens
// the document's attribute composite (CSVGDocument::beginTransformAction) on
// construction and closes it (CSVGDocument::endTransformAction) on
// destruction, so every recorded attribute reads its new value on every path
// out of the command.
//
// When a composite is already open the scope joins it, and closes it at the
// end, as the paired calls do.
class TransformActionScope
{
public:
    explicit TransformActionScope(CSVGDocument &document, CActionComposite *parent = nullptr);
    ~TransformActionScope();
    TransformActionScope(const TransformActionScope &) = delete;
    TransformActionScope &operator=(const TransformActionScope &) = delete;

    // The open composite, for attribute actions of further attributes.
    CActionComposite *composite() const;

private:
    CSVGDocument &m_document;
};
