#include "output/cornerarc.h"

namespace {
// Limits under which the drift of turning by the step stays far below
// kMargin: the steps of one turn number at most pi x radius + 1, as a step
// is never below 1 / radius.
constexpr double kLargestRotatedRadius = 1000.0;
constexpr double kSmallestRotatedStep = 1e-9;
// Steps from here to below a right angle skip every turn below them (held a
// millionth below the step: the turn's two angles are rounded within 1e-14);
// finer ones only turns below a quarter step.
constexpr double kSmallestSkippedStep = 1e-6;
constexpr double kLargestSkippedStep = 1.0;
constexpr double kSkipMargin = 1.0 - 1e-6;
} // namespace

CornerArc::CornerArc(double radius, double arcStep)
    : m_radius(radius)
{
    // The blade's offset is positive wherever a corner is turned.
    m_turns = arcStep > 0.0 && std::isfinite(arcStep) && radius > 0.0;
    if (!m_turns)
        return;
    // At most one step per plotter unit of arc: finer steps only repeat
    // rounded points, and a tiny flatness would take minutes per corner.
    m_step = std::max(arcStep, 1.0 / radius);
    m_skipsSlightTurns = m_step >= kSmallestRotatedStep;
    m_slightTurnTangent = m_step >= kSmallestSkippedStep && m_step < kLargestSkippedStep
        ? std::tan(m_step) * kSkipMargin
        : 0.25 * m_step;
    m_rotates = m_skipsSlightTurns && radius <= kLargestRotatedRadius;
    // Turned points come at least 1 / radius apart, so a turn takes at most
    // pi x radius + 1 of them; a step below a radian keeps the point after
    // the last within a radian past to, on to's other side.
    m_endsBySide = m_rotates && m_step < 1.0;
    m_stepCos = std::cos(m_step);
    m_stepSin = std::sin(m_step);
}
