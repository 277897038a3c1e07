import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// A filled button that reads `busyText` and is disabled while `busy`. Use
// `ready` for any further condition ("enabled only when..."), not `enabled`.
NuvButton {
    id: control

    property bool busy: false
    property bool ready: true
    property string busyText: control.text
    property string iconName

    highlighted: true
    enabled: control.ready && !control.busy

    readonly property color labelColor: !control.enabled ? control.Material.hintTextColor
        : control.flat ? control.Material.accentColor
        : control.highlighted ? control.Material.primaryHighlightedTextColor : control.Material.foreground

    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8
            NuvIcon {
                visible: control.iconName.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: control.iconName
                size: 18
                color: control.labelColor
            }
            NuvLabel {
                anchors.verticalCenter: parent.verticalCenter
                // Drawn here, so a doubled "&" (NuvTheme.buttonText) is shown once.
                text: (control.busy ? control.busyText : control.text).replace(/&&/g, "&")
                font: control.font
                color: control.labelColor
            }
        }
    }
}
