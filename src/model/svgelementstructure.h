#pragma once

#include "model/svgelement.h"

// Elements that carry only structure or text through a load and a save.

// "defs": a container of definitions; neither it nor its children are displayed.
class CSVGElementDefs : public CSVGElement
{
    Q_OBJECT

public:
    explicit CSVGElementDefs(CSVGDocument *document);
};

// "script": kept and written back as read, never run.
class CSVGElementScript : public CSVGElement
{
    Q_OBJECT

public:
    explicit CSVGElementScript(CSVGDocument *document);
};

// The three raw-markup nodes below hold their whole markup as the element's
// text (delimiters included) and are written as that text alone: no tag and
// no id, so a save reads back as the same node.

// A comment ("<!-- ... -->") or a processing instruction ("<?...?>").
class CSVGElementComment : public CSVGElement
{
    Q_OBJECT

public:
    explicit CSVGElementComment(CSVGDocument *document);
};

// A character-data section ("<![CDATA[ ... ]]>").
class CSVGElementDataSection : public CSVGElement
{
    Q_OBJECT

public:
    explicit CSVGElementDataSection(CSVGDocument *document);
};

// A document-type declaration ("<!DOCTYPE ...>").
class CSVGElementDoctype : public CSVGElement
{
    Q_OBJECT

public:
    explicit CSVGElementDoctype(CSVGDocument *document);
};
