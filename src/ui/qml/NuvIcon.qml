import QtQuick
import QtQuick.Shapes

// Line icons drawn on a 24 by 24 grid. `name` is one of the keys of `paths`.
Item {
    id: icon

    property string name
    property color color: "#1A1C1E"
    property real size: 24
    property real lineWidth: 2

    readonly property var paths: ({
        "back": "M20 12 H5 M11 5 L4 12 L11 19",
        "close": "M6 6 L18 18 M18 6 L6 18",
        "check": "M4 12.5 L9.5 18 L20 6.5",
        "plus": "M12 5 V19 M5 12 H19",
        "menu": "M4 7 H20 M4 12 H20 M4 17 H20",
        "more": "M12 5 V5.01 M12 12 V12.01 M12 19 V19.01",
        "copy": "M9 9 H19 V20 H9 Z M5 15 V4 H15",
        "paste": "M8 5 H5 V21 H19 V5 H16 M9 3 H15 V7 H9 Z",
        "qr": "M4 4 H10 V10 H4 Z M14 4 H20 V10 H14 Z M4 14 H10 V20 H4 Z M14 14 H16 V16 H14 Z M18 18 H20 V20 H18 Z M18 14 H20 M14 18 V20",
        "scan": "M4 9 V4 H9 M15 4 H20 V9 M20 15 V20 H15 M9 20 H4 V15 M4 12 H20",
        "refresh": "M19 12 A7 7 0 1 1 16.95 7.05 M19 4 V9 H14",
        "delete": "M5 7 H19 M10 7 V4 H14 V7 M7 7 L8 20 H16 L17 7 M10 11 V17 M14 11 V17",
        "visibility": "M2 12 C5.5 6 18.5 6 22 12 C18.5 18 5.5 18 2 12 Z M12 9 A3 3 0 1 1 11.99 9",
        "savings": "M5 12 C5 8.5 8 6.5 12 6.5 C15.5 6.5 18.3 8.2 19 11 H21 V14 H19 C18.5 15.3 17.8 16.3 17 17 V20 H14.5 V18.3 H10 V20 H7.5 V17 C6 16 5 14.2 5 12 Z M9 6.9 L8.5 4 L11.5 6.6 M15.5 10.5 V10.51",
        "insights": "M3 17 L9 11 L13 15 L21 7 M16 7 H21 V12",
        "minusCircle": "M12 3 A9 9 0 1 1 11.99 3 M8 12 H16",
        "gift": "M4 11 H20 V20 H4 Z M3 7.5 H21 V11 H3 Z M12 7.5 V20 M12 7.5 C10.5 3.5 6.5 4 8 7.5 M12 7.5 C13.5 3.5 17.5 4 16 7.5",
        "lock": "M6 11 H18 V20 H6 Z M8.5 11 V8 A3.5 3.5 0 0 1 15.5 8 V11",
        "lockOpen": "M6 11 H18 V20 H6 Z M8.5 11 V8 A3.5 3.5 0 0 1 15.3 6.8",
        "fingerprint": "M7 18 C6 16 5.5 14 5.5 12 A6.5 6.5 0 0 1 18.5 12 M10 20 C9 17.5 8.5 15 8.5 12 A3.5 3.5 0 0 1 15.5 12 C15.5 14 16 16 17 18 M12 12 C12 15 12.6 17.5 14 20",
        "link": "M10 14 A4 4 0 0 0 15.66 14 L18.66 11 A4 4 0 0 0 13 5.34 L12 6.34 M14 10 A4 4 0 0 0 8.34 10 L5.34 13 A4 4 0 0 0 11 18.66 L12 17.66",
        "arrowOut": "M7 17 L17 7 M9 7 H17 V15",
        "arrowIn": "M17 7 L7 17 M7 9 V17 H15",
        "info": "M12 3 A9 9 0 1 1 11.99 3 M12 11 V17 M12 7.5 V7.51",
        "send": "M4 12 L20 4 L14 20 L11 13 Z M11 13 L20 4",
        "ballot": "M5 4 H19 V20 H5 Z M8 9 L10 11 L14 7 M8 15.5 H16",
        // The prediction workspace's statuses, lists and empty states.
        "check_circle": "M12 3 A9 9 0 1 1 11.99 3 M8 12.5 L11 15.5 L16.5 9.5",
        "pause_circle": "M12 3 A9 9 0 1 1 11.99 3 M10 9 V15 M14 9 V15",
        "cancel": "M12 3 A9 9 0 1 1 11.99 3 M9 9 L15 15 M15 9 L9 15",
        "thumb_up": "M7 11 V20 H4 V11 Z M7 11 L11 4 C12.5 4 13.5 5 13 7 L12.5 10 H18.5 C19.6 10 20.3 11 20 12 L18.3 18.8 C18.1 19.5 17.5 20 16.8 20 H7",
        "thumb_down": "M7 13 V4 H4 V13 Z M7 13 L11 20 C12.5 20 13.5 19 13 17 L12.5 14 H18.5 C19.6 14 20.3 13 20 12 L18.3 5.2 C18.1 4.5 17.5 4 16.8 4 H7",
        "schedule": "M12 3 A9 9 0 1 1 11.99 3 M12 7 V12 L15.5 14",
        "memory": "M7 7 H17 V17 H7 Z M10 10 H14 V14 H10 Z M9 3 V7 M15 3 V7 M9 17 V21 M15 17 V21 M3 9 H7 M3 15 H7 M17 9 H21 M17 15 H21",
        "candlestick_chart": "M6 4 V20 M4 8 H8 V15 H4 Z M12 3 V21 M10 6 H14 V11 H10 Z M18 5 V19 M16 10 H20 V16 H16 Z",
        "account_balance_wallet": "M4 6 H18 V18 H4 Z M4 6 L15 3 V6 M14 10 H20 V14 H14 Z M16.5 12 V12.01",
        "redeem": "M4 11 H20 V20 H4 Z M3 7.5 H21 V11 H3 Z M12 7.5 V20 M12 7.5 C10.5 3.5 6.5 4 8 7.5 M12 7.5 C13.5 3.5 17.5 4 16 7.5",
        "done_all": "M2 12.5 L6.5 17 L15 7.5 M11 16 L12 17 L21 7.5",
        "receipt": "M6 3 H18 V21 L15.5 19.5 L13 21 L10.5 19.5 L8 21 L6 19.5 Z M9 8 H15 M9 12 H15 M9 16 H13",
        "sync": "M20 12 A8 8 0 0 0 6.3 6.3 L4 8.5 M4 4 V8.5 H8.5 M4 12 A8 8 0 0 0 17.7 17.7 L20 15.5 M20 20 V15.5 H15.5",
        "search": "M10.5 4 A6.5 6.5 0 1 1 10.49 4 M15.5 15.5 L20 20",
        "manage_search": "M3 6 H9 M3 11 H8 M3 16 H9 M15.5 7 A4.5 4.5 0 1 1 15.49 7 M18.7 14.7 L21.5 17.5",
        "chevron_left": "M15 5 L8 12 L15 19",
        "chevron_right": "M9 5 L16 12 L9 19",
        "chevron_down": "M5 9 L12 16 L19 9",
        "warning": "M12 3 L22 20 H2 Z M12 10 V14 M12 17 V17.01",
        "verifiedUser": "M12 3 L19 6 V11 C19 15.5 16 19 12 21 C8 19 5 15.5 5 11 V6 Z M9 12 L11 14 L15 10",
        "shieldCross": "M12 3 L19 6 V11 C19 15.5 16 19 12 21 C8 19 5 15.5 5 11 V6 Z M9.5 9.5 L14.5 14.5 M14.5 9.5 L9.5 14.5",
        "cloudOff": "M7 18 H17 A4 4 0 0 0 17.5 10 A6 6 0 0 0 6.2 10.6 A3.8 3.8 0 0 0 7 18 Z M4 4 L20 20",
        "openInNew": "M14 4 H20 V10 M20 4 L11 13 M18 14 V20 H4 V6 H10",
        "copy_all": "M8 8 H20 V20 H8 Z M4 16 V4 H16 M11 12 H17 M11 16 H15",
        "verified": "M12 2.5 L14.6 4.6 L17.9 4.4 L18.7 7.6 L21.4 9.6 L20.1 12.7 L21.4 15.7 L18.7 17.7 L17.9 20.9 L14.6 20.7 L12 22.8 L9.4 20.7 L6.1 20.9 L5.3 17.7 L2.6 15.7 L3.9 12.7 L2.6 9.6 L5.3 7.6 L6.1 4.4 L9.4 4.6 Z M8.2 12.6 L10.8 15.2 L16 9.8",
        "error_outline": "M12 3 A9 9 0 1 1 11.99 3 M12 7.5 V13 M12 16.5 V16.51",
        "help_outline": "M12 3 A9 9 0 1 1 11.99 3 M9.5 9.5 A2.5 2.5 0 1 1 13.2 11.7 C12.4 12.2 12 12.8 12 13.8 M12 17 V17.01"
    })

    implicitWidth: size
    implicitHeight: size

    Shape {
        width: 24
        height: 24
        scale: icon.size / 24
        transformOrigin: Item.TopLeft
        // Drawn into a texture at twice the shown size and filtered down where
        // the scene graph can: smooth strokes at every size, and no
        // multisampled buffer with its resolve pass for each icon (with the
        // software OpenGL of a machine without a graphics card, multisampling
        // made the first frame markedly slower).
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.smooth: true
        layer.textureSize: Qt.size(Math.ceil(icon.size * 2 * Screen.devicePixelRatio),
                                   Math.ceil(icon.size * 2 * Screen.devicePixelRatio))

        ShapePath {
            strokeColor: icon.color
            strokeWidth: icon.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin

            PathSvg {
                path: icon.paths[icon.name] !== undefined ? icon.paths[icon.name] : ""
            }
        }
    }
}
