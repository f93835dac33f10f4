#include "model/svgelementstructure.h"

// The writer recognises raw markup by tag id, so these classes must keep the
// ids of the element-name table.

CSVGElementDefs::CSVGElementDefs(CSVGDocument *document)
    : CSVGElement(document, QStringLiteral("defs"), CSVGElementTag::Defs)
{
    setDisplayed(false);
}

CSVGElementScript::CSVGElementScript(CSVGDocument *document)
    : CSVGElement(document, QStringLiteral("script"), CSVGElementTag::Script)
{
}

CSVGElementComment::CSVGElementComment(CSVGDocument *document)
    : CSVGElement(document, QStringLiteral("comment_node"), CSVGElementTag::CommentNode)
{
}

CSVGElementDataSection::CSVGElementDataSection(CSVGDocument *document)
    : CSVGElement(document, QStringLiteral("[CDATA["), CSVGElementTag::CData)
{
}

CSVGElementDoctype::CSVGElementDoctype(CSVGDocument *document)
    : CSVGElement(document, QStringLiteral("DOCTYPE"), CSVGElementTag::Doctype)
{
}
