#pragma once

namespace Corvane {

// Options of one trace. alphaMax smooths corners (0 keeps every corner sharp),
// optiCurve joins neighbouring Bezier segments within curveTolerance, and
// specks of turdSize pixels or fewer are dropped.
class TraceSetting
{
public:
    void setAlphaMax(double value) { m_alphaMax = value; }
    double alphaMax() const { return m_alphaMax; }
    void setOptiCurve(bool on) { m_optiCurve = on; }
    bool optiCurve() const { return m_optiCurve; }
    void setCurveTolerance(double value) { m_curveTolerance = value; }
    double curveTolerance() const { return m_curveTolerance; }
    void setTurdSize(int pixels) { m_turdSize = pixels; }
    int turdSize() const { return m_turdSize; }

private:
    double m_alphaMax = 1.0;
    bool m_optiCurve = true;
    double m_curveTolerance = 0.2;
    int m_turdSize = 2;
};

} // namespace Corvane
