import QtQuick
import QtQuick.Controls
import NuvWallet

// The PIN field of every screen and dialog: obscured with "•", digits 0 to 9
// only (anything else is dropped as it is typed or pasted), at most 12 digits,
// a numeric keyboard where there is one.
NuvTextField {
    echoMode: TextInput.Password
    passwordCharacter: "•"
    passwordMaskDelay: 0
    inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhHiddenText
    validator: PinInputValidator {}
}
