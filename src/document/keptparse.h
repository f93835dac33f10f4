#pragma once

#include "model/svgmatrix.h"

#include <cmath>
#include <limits>

// The parse of a transform text that an undo record hands back to a piece
// with the text (CSVGElement::adoptTransform), so that putting back thousands
// of transforms reads none of them again. Kept only when it is exactly a
// translation, as placing, moving and nudging pieces leaves it: two numbers
// a piece, a third of a whole matrix, because fresh memory for thousands of
// pieces can cost more than the parses it saves. Any other matrix is not
// kept, and the piece parses its text as before.
class KeptParse
{
public:
    // Nothing kept.
    KeptParse() = default;
    // parsed kept when it is a translation (the signs of its zeros too);
    // nothing when null or another matrix.
    explicit KeptParse(const CSVGMatrix *parsed)
    {
        if (parsed && parsed->a == 1.0 && parsed->d == 1.0 && parsed->b == 0.0 && parsed->c == 0.0
            && !std::signbit(parsed->b) && !std::signbit(parsed->c)) {
            m_x = parsed->e;
            m_y = parsed->f;
        }
    }

    // A translation whose x is not a number is not kept either: the text is
    // read again, as without a record.
    bool isKept() const { return !std::isnan(m_x); }
    CSVGMatrix matrix() const { return CSVGMatrix(1.0, 0.0, 0.0, 1.0, m_x, m_y); }

private:
    double m_x = std::numeric_limits<double>::quiet_NaN();
    double m_y = 0.0;
};
