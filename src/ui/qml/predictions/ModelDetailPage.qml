import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import NuvWallet

// Phase6bModelDetailScreen: one model's fields and its decoded JSON.
NuvScaffold {
    id: page

    title: page.screen ? page.screen.title : ""

    PullList {
        anchors.fill: parent

        InfoCard {
            objectName: "canonicalModel"
            title: "Canonical model"
            rows: page.screen ? page.screen.rows : []
            Layout.fillWidth: true
        }
        ExpandableCard {
            name: "decodedRecord"
            title: "Developer diagnostics: decoded record"
            Layout.fillWidth: true
            NuvTextEdit {
                text: page.screen ? page.screen.json : ""
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 12
                color: NuvTheme.surfaceText
                selectionColor: NuvTheme.primaryContainer
                selectedTextColor: NuvTheme.surfaceText
                Layout.fillWidth: true
            }
        }
    }
}
