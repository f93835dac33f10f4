#pragma once

#include <QRectF>

#include <algorithm>

// The box of several outlines joined, from their boxes: the only box as it
// is, else the box rebuilt from the outermost edges (a united QRectF would
// round its edges differently, and the boxes decide piece order).
class BoxUnion
{
public:
    void add(const QRectF &box)
    {
        if (m_count++ == 0) {
            m_first = box;
            m_left = box.left();
            m_top = box.top();
            m_right = box.right();
            m_bottom = box.bottom();
            return;
        }
        m_left = std::min(m_left, box.left());
        m_top = std::min(m_top, box.top());
        m_right = std::max(m_right, box.right());
        m_bottom = std::max(m_bottom, box.bottom());
    }

    bool isEmpty() const { return m_count == 0; }
    // A null box when nothing was added.
    QRectF box() const
    {
        if (m_count <= 1)
            return m_first;
        return QRectF(m_left, m_top, m_right - m_left, m_bottom - m_top);
    }

private:
    int m_count = 0;
    QRectF m_first;
    double m_left = 0.0;
    double m_top = 0.0;
    double m_right = 0.0;
    double m_bottom = 0.0;
};
