#pragma once

#include <QtGlobal>

// Tag ids of the element-name table: position in the table = id. Elements
// made for names without a class of their own carry the id 0.
namespace CSVGElementTag {
enum Id : quint16 {
    ElementNode = 0, // "element_node"
    AttributeNode = 1, // "attribute_node"
    TextNode = 2, // "text_node"
    CData = 3, // "[CDATA["
    EntityReferenceNode = 4, // "entity_reference_node"
    EntityNode = 5, // "entity_node"
    ProcessingInstructionNode = 6, // "processing_instruction_node"
    CommentNode = 7, // "comment_node"
    DocumentNode = 8, // "document_node"
    Doctype = 9, // "DOCTYPE"
    DocumentFragmentNode = 10, // "document_fragment_node"
    NotationNode = 11, // "notation_node"
    A = 12, // "a"
    Altglyph = 13, // "altglyph"
    Altglyphdef = 14, // "altglyphdef"
    Altglyphitem = 15, // "altglyphitem"
    Animate = 16, // "animate"
    Animatecolor = 17, // "animatecolor"
    Animatemotion = 18, // "animatemotion"
    Animatetransform = 19, // "animatetransform"
    Circle = 20, // "circle"
    ClipPath = 21, // "clipPath"
    ColorProfile = 22, // "color-profile"
    Cursor = 23, // "cursor"
    DefinitionSrc = 24, // "definition-src"
    Defs = 25, // "defs"
    Desc = 26, // "desc"
    Ellipse = 27, // "ellipse"
    Feblend = 28, // "feblend"
    Fecolormatrix = 29, // "fecolormatrix"
    Fecomponenttransfer = 30, // "fecomponenttransfer"
    Fecomposite = 31, // "fecomposite"
    Feconvolvematrix = 32, // "feconvolvematrix"
    Fediffuselighting = 33, // "fediffuselighting"
    Fedisplacementmap = 34, // "fedisplacementmap"
    Fedistantlight = 35, // "fedistantlight"
    Feflood = 36, // "feflood"
    Fefunca = 37, // "fefunca"
    Fefuncb = 38, // "fefuncb"
    Fefuncg = 39, // "fefuncg"
    Fefuncr = 40, // "fefuncr"
    Fegaussianblur = 41, // "fegaussianblur"
    Feimage = 42, // "feimage"
    Femerge = 43, // "femerge"
    Femergenode = 44, // "femergenode"
    Femorphology = 45, // "femorphology"
    Feoffset = 46, // "feoffset"
    Fepointlight = 47, // "fepointlight"
    Fespecularlighting = 48, // "fespecularlighting"
    Fespotlight = 49, // "fespotlight"
    Fetile = 50, // "fetile"
    Feturbulence = 51, // "feturbulence"
    Filter = 52, // "filter"
    Font = 53, // "font"
    FontFace = 54, // "font-face"
    FontFaceFormat = 55, // "font-face-format"
    FontFaceName = 56, // "font-face-name"
    FontFaceSrc = 57, // "font-face-src"
    FontFaceUri = 58, // "font-face-uri"
    Foreignobject = 59, // "foreignobject"
    G = 60, // "g"
    Glyph = 61, // "glyph"
    Glyphref = 62, // "glyphref"
    Hkern = 63, // "hkern"
    Image = 64, // "image"
    Line = 65, // "line"
    LinearGradient = 66, // "linearGradient"
    Marker = 67, // "marker"
    Mask = 68, // "mask"
    Metadata = 69, // "metadata"
    MissingGlyph = 70, // "missing-glyph"
    Mpath = 71, // "mpath"
    Path = 72, // "path"
    Pattern = 73, // "pattern"
    Polygon = 74, // "polygon"
    Polyline = 75, // "polyline"
    RadialGradient = 76, // "radialGradient"
    Rect = 77, // "rect"
    Script = 78, // "script"
    Set = 79, // "set"
    Stop = 80, // "stop"
    Style = 81, // "style"
    Svg = 82, // "svg"
    Switch = 83, // "switch"
    Symbol = 84, // "symbol"
    Text = 85, // "text"
    Textpath = 86, // "textpath"
    Title = 87, // "title"
    Tref = 88, // "tref"
    Tspan = 89, // "tspan"
    Use = 90, // "use"
    View = 91, // "view"
    Vkern = 92, // "vkern"
    AAudio = 93, // "a:audio"
    Textcontent = 94, // "textcontent"
    Gtemp = 95, // "gtemp"
    Tylayout = 96, // "tylayout"
    Invalid = 0xFFFF,
};

// The basic shapes: their outline comes from their own attributes alone.
constexpr bool isBasicShape(quint16 tagId)
{
    return tagId == Path || tagId == Rect || tagId == Circle || tagId == Ellipse || tagId == Line
        || tagId == Polyline || tagId == Polygon;
}

// The containers: elements that draw nothing of their own but their shape
// children.
constexpr bool isContainer(quint16 tagId)
{
    return tagId == A || tagId == G || tagId == Svg || tagId == Switch || tagId == Symbol;
}

// The runs of a text with a position of their own: "tspan", and "altGlyph",
// which is laid out and cut as its characters.
constexpr bool isTextSpan(quint16 tagId)
{
    return tagId == Tspan || tagId == Altglyph;
}
} // namespace CSVGElementTag
