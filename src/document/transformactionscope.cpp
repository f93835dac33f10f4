#include "document/transformactionscope.h"

#include "document/svgdocument.h"

TransformActionScope::TransformActionScope(CSVGDocument &document, CActionComposite *parent)
    : m_document(document)
{
    m_document.beginTransformAction(parent);
}

TransformActionScope::~TransformActionScope()
{
    m_document.endTransformAction();
}

CActionComposite *TransformActionScope::composite() const
{
    return m_document.openComposite();
}
