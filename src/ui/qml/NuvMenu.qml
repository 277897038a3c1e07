import QtQuick
import QtQuick.Controls
import NuvWallet

// A menu whose entries made from actions are plain text too (Material's are
// menu items that read markup). Put NuvMenuItems in it.
Menu {
    delegate: NuvMenuItem {}
}
