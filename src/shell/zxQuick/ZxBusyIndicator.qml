import QtQuick 2.15

// Six dots turning in a circle while visible.
Item {
    id: indicator

    property color color: "#597EF7"
    property real dotRadius: 5

    width: 45
    height: 45

    Repeater {
        model: 6
        Rectangle {
            width: indicator.dotRadius * 2
            height: width
            radius: indicator.dotRadius
            color: indicator.color
            opacity: 0.3 + 0.7 * index / 5
            x: indicator.width / 2 - radius
               + (indicator.width / 2 - radius) * Math.cos(index * Math.PI / 3)
            y: indicator.height / 2 - radius
               + (indicator.height / 2 - radius) * Math.sin(index * Math.PI / 3)
        }
    }

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 1200
        loops: Animation.Infinite
        running: indicator.visible
    }
}
