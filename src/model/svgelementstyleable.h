#pragma once

#include "model/svgattributevalues.h"
#include "model/svgelement.h"

#include <QString>

// Attribute ids of the presentation properties the style resolution itself
// looks at (positions in the attribute table).
namespace CSVGStyleId {
enum : int {
    Fill = 0,
    FillOpacity = 1,
    Opacity = 12,
    Style = 15,
    Stroke = 16,
    StrokeOpacity = 22,
    StrokeWidth = 23,
    Visibility = 24,
    Display = 25,
    Class = 27,
};
} // namespace CSVGStyleId

// Base of every element that carries presentation attributes (shapes, stops,
// patterns); never created as such.
//
// Declared values live in the style map: presentation attributes set on the
// element, and, once the style has been resolved, the declarations of its
// "style" text and the properties of the CSS rules its "class" names. The
// computed style adds what is inherited from the parent and a few defaults; it
// is recomputed lazily by the accessors after a change. Precedence there is
// class rules over "style" over the element's own attributes.
class CSVGElementStyleable : public CSVGElement
{
    Q_OBJECT

public:
    // Values by attribute id in id order, in one shared array: a handful of
    // properties per piece, read and copied for every piece of a design.
    using StyleMap = CSVGAttributeValues;

    ~CSVGElementStyleable() override;

    // The base clone with copies of both style maps.
    std::unique_ptr<CSVGElement> clone(bool deep) override;
    // A presentation attribute is also stored in the style map. With notify,
    // a property that the "style" text holds is changed inside that text
    // (rewritten in attribute-id order as "name:value;") instead of being set
    // as an attribute of its own.
    void setAttribute(const QString &name, const QString &value, bool notify) override;
    // Room in the style map as well: for the presentation attributes, the
    // declarations of a "style" text and the properties of the rules a
    // "class" text names, which resolving the style adds to it.
    void reserveAttributes(const std::pair<QString, QString> *attributes, int count) override;
    // A presentation attribute is read from the style map, without resolving
    // the style first.
    QString getAttribute(const QString &name) const override;
    bool isStyleable() const override;

    // Presentation attributes that many elements take at once (the style of
    // new shapes): each element shares the style map while neither changes,
    // and takes the attribute values into its own array in one step.
    class SharedStyle
    {
    public:
        // Adds a presentation attribute (other names are left out).
        void add(const QString &name, const QString &value);

    private:
        friend class CSVGElementStyleable;
        StyleMap m_styles;
        CSVGAttributeMap::Values m_values;
        // The name of each of m_values, in its order.
        QStringList m_names;
    };
    // Sets every attribute of style as this class's setAttribute(name, value,
    // true) sets it (an override of setAttribute is passed by).
    void setSharedStyle(const SharedStyle &style);

    // Both accessors resolve the style first when it is stale.
    StyleMap &styleMap();
    StyleMap &computedStyle();
    bool isStyleDirty() const { return m_styleDirty; }

    // Recomputes the computed style. With parentOverride the element inherits
    // from it instead of from its parent (a "use" element and the element it
    // shows).
    void effectiveStyle(CSVGElementStyleable *parentOverride);
    // True also marks every shape descendant stale.
    void markStyleDirty(bool flag);
    // Files each "name:value" declaration of the text under the name's
    // attribute id (names up to the ":", at most 32 characters; values from
    // the first non-blank to the ";"); new names are registered.
    static void parseStyleText(StyleMap &target, const QString &text);
    // Copies the properties of the document's rules named in the class text
    // (names separated by blanks, "," or ";") into the style map, later
    // names winning.
    void applyClassRules(const QString &classText);
    // Folds "style" and "class" into both maps for good, here and in every
    // shape descendant: "style" declarations override the element's own
    // values, the rule named by the whole class text only fills gaps.
    void expandStyle();

protected:
    CSVGElementStyleable(CSVGDocument *document, const QString &tagName, quint16 tagId);

    // The base names, the names in the style map, and always "fill",
    // "fill-opacity", "stroke" and "stroke-opacity".
    void addAttributeNames(CSVGNameSet &names) const override;

private:
    CSVGElementStyleable *styleableParent() const;
    // Calls visit(rule) for each of the document's rules the class text
    // names, in order (names separated by spaces, "," or ";").
    template<class Visit> void forEachClassRule(const QString &classText, Visit visit) const;
    void applyDefaults();

    StyleMap m_computedStyle;
    StyleMap m_styleMap;
    bool m_styleDirty = true;
    // The computed stroke-opacity before the thin-stroke fading: what the
    // children inherit, so the fading is not applied once per level.
    QString m_inheritedStrokeOpacity;
};
