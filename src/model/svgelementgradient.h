#pragma once

#include "model/svgelement.h"

// Common base of the gradient definitions. Nothing paints with them: they stay
// in the tree so that "url(#id)" fills resolve and the definitions are saved
// again. Every attribute is kept in the attribute map, which is what gets
// written; the fields are typed copies of the attributes the program reads.
//
// Gradients are not displayed, and neither are the stops appended to them.
class CSVGElementGradient : public CSVGElement
{
    Q_OBJECT

public:
    // "gradientUnits".
    QString units() const { return m_units; }
    // "xlink:href": "#" and the id of a gradient whose settings this one borrows.
    QString href() const { return m_href; }
    // "gradientTransform".
    QString gradientTransform() const { return m_gradientTransform; }

protected:
    CSVGElementGradient(CSVGDocument *document, const QString &tagName, quint16 tagId);

    // Subclasses handle their own names and pass the others on.
    bool storeField(const QString &name, const QString &value) override;

private:
    QString m_units;
    QString m_href;
    QString m_gradientTransform;
};

// "linearGradient": the gradient vector, read as lengths ("50%" is 0.5).
class CSVGElementLinearGradient : public CSVGElementGradient
{
    Q_OBJECT

public:
    explicit CSVGElementLinearGradient(CSVGDocument *document);

    double x1() const { return m_x1; }
    double y1() const { return m_y1; }
    double x2() const { return m_x2; }
    double y2() const { return m_y2; }

protected:
    bool storeField(const QString &name, const QString &value) override;

private:
    double m_x1 = 0.0;
    double m_y1 = 0.0;
    double m_x2 = 0.0;
    double m_y2 = 0.0;
};

// "radialGradient": centre, radius and focal point kept as written.
class CSVGElementRadialGradient : public CSVGElementGradient
{
    Q_OBJECT

public:
    explicit CSVGElementRadialGradient(CSVGDocument *document);

    QString cx() const { return m_cx; }
    QString cy() const { return m_cy; }
    QString r() const { return m_r; }
    QString fx() const { return m_fx; }
    QString fy() const { return m_fy; }

protected:
    bool storeField(const QString &name, const QString &value) override;

private:
    QString m_cx;
    QString m_cy;
    QString m_r;
    QString m_fx;
    QString m_fy;
};
