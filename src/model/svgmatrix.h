#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QStringView>
#include <QTransform>

// The 2-D affine transformation of SVG, in SVG order: a point (x, y) maps to
// (a*x + c*y + e, b*x + d*y + f). A default-constructed matrix is the identity.
//
// The post-multiplying operations (multiply, rotate, scale, translate) act in
// the element's own coordinate system, the pre-multiplying ones (preRotate,
// preScale, preTranslate) in the parent's. Angles are in degrees.
class CSVGMatrix
{
public:
    CSVGMatrix() = default;
    CSVGMatrix(double a, double b, double c, double d, double e, double f);
    // No virtual destructor: six numbers and nothing else, so that an
    // element's matrices take three quarters of a cache line each.
    CSVGMatrix(const CSVGMatrix &other) = default;
    CSVGMatrix &operator=(const CSVGMatrix &other) = default;

    // this := this x m (m is applied to points first).
    void multiply(const CSVGMatrix &m);
    // l x r: r is applied to points first.
    static CSVGMatrix product(const CSVGMatrix &l, const CSVGMatrix &r);
    // Whether the matrix has a usable inverse: a finite determinant larger in
    // size than SingularDeterminant, and finite entries once inverted. A matrix
    // nearer to singular flattens its plane onto a line (as "matrix(1,1,1,1,0,0)"
    // does), and its inverse would throw points to infinity.
    bool isInvertible() const;
    // this := inverse of this when isInvertible(); otherwise this stays as it
    // is and the answer is false.
    [[nodiscard]] bool invert();

    void rotate(double angle);
    void scale(double sx, double sy);
    void translate(double tx, double ty);
    void preRotate(double angle);
    void preScale(double sx, double sy);
    void preTranslate(double tx, double ty);

    // "matrix(a,b,c,d,e,f)" with every number in CSVGConfig::numberText form.
    QString toString() const;
    // this := the product of the functions of an SVG transform list.
    void parse(const QString &text);
    // The same by the general reading alone. parse() reads the form toString
    // writes by a shorter way, which gives these values to the bit.
    void parseAnyForm(const QString &text);

    QPointF map(const QPointF &p) const;
    // The path with every point mapped (through toQTransform()); the path
    // itself, shared, under the identity.
    QPainterPath map(const QPainterPath &path) const;
    bool isIdentity() const;
    QTransform toQTransform() const;

    // The factors R(angle), S(sx, sy) and T(tx, ty), with angles converted
    // with Pi.
    static CSVGMatrix rotation(double angle);
    static CSVGMatrix scaling(double sx, double sy);
    static CSVGMatrix translation(double tx, double ty);

    static constexpr double SingularDeterminant = 1e-12;
    // The pi every angle of the element model is converted with: the fixed
    // value 3.1415926 rather than the full double, the value the transforms
    // stored in designs are computed with.
    static constexpr double Pi = 3.1415926;

    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    double e = 0.0;
    double f = 0.0;

private:
    void applyFunction(QStringView piece);
};
