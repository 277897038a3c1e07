import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import NuvWallet

// An account's address as a QR code (AccountQrDialogState): the code in a
// white box, the address below it, "Copy address" and "Done".
NuvDialog {
    id: root

    readonly property int qrSide: root.dialog ? root.dialog.qrSide : 220

    title: root.dialog ? root.dialog.name : ""
    // 24 px of dialog padding on each side around at most 320 of content.
    preferredWidth: 368

    Column {
        id: content
        width: Math.min(root.availableWidth, 320)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 16

        Rectangle {
            objectName: "qrBox"
            width: root.qrSide + 24
            height: root.qrSide + 24
            radius: 8
            color: "white"
            anchors.horizontalCenter: parent.horizontalCenter

            Image {
                objectName: "qrImage"
                x: 12
                y: 12
                width: root.qrSide
                height: root.qrSide
                source: root.dialog ? root.dialog.qrImageUrl : ""
                // Whole pixels per module: no smoothing, no resampling.
                smooth: false
                mipmap: false
                fillMode: Image.Stretch
            }
        }

        NuvTextEdit {
            width: content.width
            text: root.dialog ? root.dialog.address : ""
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            horizontalAlignment: TextEdit.AlignHCenter
            font.pixelSize: 12
            color: NuvTheme.surfaceText
            selectionColor: NuvTheme.primaryContainer
            selectedTextColor: NuvTheme.surfaceText
        }
    }

    actions: [
        BusyButton {
            text: "Copy address"
            iconName: "copy"
            flat: true
            highlighted: false
            onClicked: if (root.dialog) root.dialog.copyAddress()
        },
        NuvButton {
            text: "Done"
            highlighted: true
            onClicked: if (root.dialog) root.dialog.done()
        }
    ]
}
