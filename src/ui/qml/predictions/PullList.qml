import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import NuvWallet

// A scrolling column whose content can be pulled down past its top to ask
// for a refresh.
//   PullList { onPulled: screen.refresh(); NuvLabel { ... } }
Flickable {
    id: list

    default property alias content: column.data
    // How far past the top a pull must go.
    property real pullDistance: 72

    signal pulled()

    contentWidth: width
    contentHeight: column.implicitHeight + 8
    clip: true
    boundsBehavior: Flickable.DragOverBounds
    ScrollBar.vertical: ScrollBar {}

    onDragEnded: if (list.verticalOvershoot < -list.pullDistance) list.pulled()

    NuvLabel {
        anchors.horizontalCenter: parent.horizontalCenter
        y: -height - 8
        visible: list.verticalOvershoot < -16
        text: list.verticalOvershoot < -list.pullDistance ? "Release to refresh" : "Pull to refresh"
        color: NuvTheme.imageText
        font.pixelSize: 12
    }

    ColumnLayout {
        id: column
        width: Math.min(list.width, 760)
        x: (list.width - width) / 2
        spacing: 10
    }
}
